# SPDX-License-Identifier: MIT
"""Two fresh clones of the last commit, in different folders, built one after
the other with different umasks and checkout times, give the same Debian
packages, the same source package and the same source tarball byte for byte,
with nothing of the build machine in their archives' owners, modes and times;
the source package, unpacked as Debian's builders unpack it, builds those same
packages too."""
import hashlib
import os
import subprocess
import tarfile
import unittest

from support import SOURCE_DIR, VERSION, debian_version, make_package, run, temporary_dir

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


# What one build leaves that must be the same in the other: the binaries and the source package.
# The .buildinfo and the .changes name the build's date and its environment, so they are not.
def artefacts(deb):
    version = debian_version()
    names = [deb.name, f"quarantile-dbgsym_{version}_{deb.name.rsplit('_', 1)[1]}",
             f"quarantile_{version}.dsc", f"quarantile_{version}.debian.tar.xz",
             f"quarantile_{VERSION}.orig.tar.gz"]
    return {name: deb.parent / name for name in names}


class Rebuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = cls.enterClassContext(temporary_dir("rebuild"))
        cls.commit = run("git", "-C", str(SOURCE_DIR), "rev-parse", "HEAD").stdout.strip()
        cls.commit_time = int(run("git", "-C", str(SOURCE_DIR), "log", "-1", "--format=%ct",
                                  cls.commit).stdout)
        cls.release_time = int(run("dpkg-parsechangelog", "-l", str(SOURCE_DIR / "debian" / "changelog"),
                                   "-S", "Timestamp").stdout)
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
            cls.tarballs.append(checkout / f"quarantile-{VERSION}.tar.gz")
        # Builders start from the source package: no git, the tarball and the debian/ folder
        # that dpkg-source unpacks.
        source = artefacts(cls.debs[0])
        unpacked = cls.work / "unpacked"
        in_umask(0o077, "dpkg-source", "--no-copy", "-x", str(source[f"quarantile_{debian_version()}.dsc"]),
                 str(unpacked))
        cls.deb_from_source = make_package(unpacked, cls.work / "from-source",
                                           dist=source[f"quarantile_{VERSION}.orig.tar.gz"])

    def test_packages_are_identical(self):
        first, second = (artefacts(deb) for deb in self.debs)
        for name in first:
            with self.subTest(name):
                if first[name].read_bytes() != second[name].read_bytes():
                    listings = [run("dpkg-deb", "-c", str(deb)).stdout if name.endswith(".deb") else ""
                                for deb in (first[name], second[name])]
                    self.fail(f"{digest(first[name])} != {digest(second[name])}\n"
                              f"{listings[0]}\n---\n{listings[1]}")

    def test_package_from_the_source_package_is_the_same(self):
        first, again = artefacts(self.debs[0]), artefacts(self.deb_from_source)
        for name in first:
            with self.subTest(name):
                self.assertEqual(digest(again[name]), digest(first[name]))

    def test_package_archive_members_are_roots_with_the_commits_time(self):
        # dpkg-buildpackage takes every time from debian/changelog's date, and no later time
        # stays in the tree.
        for deb in self.debs:
            for name, mtime, uid, gid, mode in ar_members(deb):
                with self.subTest(deb=deb.parent.parent.name, member=name):
                    self.assertEqual((mtime, uid, gid, mode), (self.release_time, 0, 0, "100644"))
            with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", str(deb)],
                                  stdout=subprocess.PIPE) as reader:
                with tarfile.open(fileobj=reader.stdout, mode="r|") as tar:
                    members = [(m.name, m.mtime, m.uid, m.gid, m.uname, m.gname, m.mode, m.isdir())
                               for m in tar]
            self.assertTrue(members)
            for name, mtime, uid, gid, uname, gname, mode, is_dir in members:
                with self.subTest(deb=deb.parent.parent.name, member=name):
                    self.assertEqual((uid, gid, uname, gname), (0, 0, "root", "root"))
                    self.assertLessEqual(mtime, self.release_time)
                    self.assertIn(mode, (0o755,) if is_dir else (0o644, 0o755))

    def test_source_tarballs_are_identical(self):
        first, second = self.tarballs
        self.assertEqual(digest(first), digest(second))

    def test_source_tarball_is_the_committed_tree(self):
        data = self.tarballs[0].read_bytes()
        # gzip -n: no file name flag and a zero time in the header.
        self.assertEqual((data[:2], data[3] & 0x08, data[4:8]), (b"\x1f\x8b", 0, b"\0\0\0\0"))
        # The Debian packaging is not upstream's source: it travels in the .debian.tar.xz.
        committed = {path for path in run("git", "-C", str(SOURCE_DIR), "ls-tree", "-r", "--name-only",
                                          self.commit).stdout.splitlines()
                     if not path.startswith("debian/")}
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
