# SPDX-License-Identifier: MIT
"""Two fresh clones of the last commit, in different folders, built one after
the other with different umasks and checkout times, give the same Debian
package and the same source tarball byte for byte, with nothing of the build
machine in their archives' owners, modes and times; the tarball builds that
same package too."""
import hashlib
import os
import subprocess
import tarfile
import unittest

from support import SOURCE_DIR, VERSION, make_package, run, temporary_dir

# Different places, depths and umasks; the checkouts' files carry times an hour
# after the commit and long before it, so nothing may take its time from the
# files or the clock.
CLONES = (
    ("one/quarantile", 0o022, 3600),
    ("another/place/q-rebuild", 0o077, -1_000_000_000),
)


def in_umask(umask, *command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=120,
                            preexec_fn=lambda: os.umask(umask))
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited {result.returncode}\n{result.stderr}")


def ar_members(path):
    """(name, mtime, uid, gid, mode) of every member of an ar archive."""
    data = path.read_bytes()
    if not data.startswith(b"!<arch>\n"):
        raise AssertionError(f"{path} is not an ar archive")
    members, offset = [], 8
    while offset < len(data):
        header = data[offset:offset + 60].decode("ascii")
        size = int(header[48:58])
        members.append((header[0:16].strip().rstrip("/"), int(header[16:28]), int(header[28:34]),
                        int(header[34:40]), header[40:48].strip()))
        offset += 60 + size + size % 2
    return members


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


class Rebuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = cls.enterClassContext(temporary_dir("rebuild"))
        cls.commit = run("git", "-C", str(SOURCE_DIR), "rev-parse", "HEAD").stdout.strip()
        cls.commit_time = int(run("git", "-C", str(SOURCE_DIR), "log", "-1", "--format=%ct",
                                  cls.commit).stdout)
        cls.debs, cls.tarballs = [], []
        for folder, umask, offset in CLONES:
            checkout = cls.work / folder
            in_umask(umask, "git", "clone", "--quiet", "--no-checkout", str(SOURCE_DIR), str(checkout))
            in_umask(umask, "git", "-C", str(checkout), "checkout", "--quiet", "--detach", cls.commit)
            checkout_time = cls.commit_time + offset
            for path in checkout.rglob("*"):
                if ".git" not in path.relative_to(checkout).parts:
                    os.utime(path, (checkout_time, checkout_time), follow_symlinks=False)
            cls.debs.append(make_package(checkout, checkout / "build-package", umask=umask))
            in_umask(umask, "make", "-C", str(checkout), "--no-print-directory", "dist")
            cls.tarballs.append(checkout / f"quarantile-{VERSION}.tar.gz")
        # Packagers start from the tarball: without git, the time comes from its files.
        with tarfile.open(cls.tarballs[0]) as tar:
            tar.extractall(cls.work / "unpacked", filter="tar")
        unpacked = cls.work / "unpacked" / f"quarantile-{VERSION}"
        cls.deb_from_tarball = make_package(unpacked, unpacked / "build-package")

    def test_packages_are_identical(self):
        first, second = self.debs
        if first.read_bytes() != second.read_bytes():
            listings = [run("dpkg-deb", "-c", str(deb)).stdout for deb in self.debs]
            self.fail(f"{digest(first)} != {digest(second)}\n{listings[0]}\n---\n{listings[1]}")

    def test_package_from_the_source_tarball_is_the_same(self):
        self.assertEqual(digest(self.deb_from_tarball), digest(self.debs[0]))

    def test_package_archive_members_are_roots_with_the_commits_time(self):
        for deb in self.debs:
            for name, mtime, uid, gid, mode in ar_members(deb):
                with self.subTest(deb=deb.parent.parent.name, member=name):
                    self.assertEqual((mtime, uid, gid, mode), (self.commit_time, 0, 0, "100644"))
            with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", str(deb)],
                                  stdout=subprocess.PIPE) as reader:
                with tarfile.open(fileobj=reader.stdout, mode="r|") as tar:
                    members = [(m.name, m.mtime, m.uid, m.gid, m.uname, m.gname, m.mode, m.isdir())
                               for m in tar]
            self.assertTrue(members)
            for name, mtime, uid, gid, uname, gname, mode, is_dir in members:
                with self.subTest(deb=deb.parent.parent.name, member=name):
                    self.assertEqual((mtime, uid, gid, uname, gname),
                                     (self.commit_time, 0, 0, "root", "root"))
                    self.assertIn(mode, (0o755,) if is_dir else (0o644, 0o755))

    def test_source_tarballs_are_identical(self):
        first, second = self.tarballs
        self.assertEqual(digest(first), digest(second))

    def test_source_tarball_is_the_committed_tree(self):
        data = self.tarballs[0].read_bytes()
        # gzip -n: no file name flag and a zero time in the header.
        self.assertEqual((data[:2], data[3] & 0x08, data[4:8]), (b"\x1f\x8b", 0, b"\0\0\0\0"))
        committed = set(run("git", "-C", str(SOURCE_DIR), "ls-tree", "-r", "--name-only",
                            self.commit).stdout.splitlines())
        prefix = f"quarantile-{VERSION}/"
        with tarfile.open(self.tarballs[0]) as tar:
            members = [m for m in tar.getmembers() if not m.isdir()]
        self.assertEqual({m.name.removeprefix(prefix) for m in members}, committed)
        for member in members:
            with self.subTest(member.name):
                self.assertTrue(member.name.startswith(prefix))
                self.assertEqual(member.mtime, self.commit_time)


if __name__ == "__main__":
    unittest.main()
