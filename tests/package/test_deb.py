# SPDX-License-Identifier: MIT
"""The Debian packages that `make package` builds from this checkout with Debian's tools: the
upload's source and binaries, the binary package's name, control fields, dependencies and
contents, Debian's own checks, its licence and changelog, and that the program inside it starts."""
import gzip
import os
import re
import subprocess
import unittest
import xml.etree.ElementTree as ET

from support import (CHANGELOG_FILE, COPYRIGHT_FILE, DESKTOP_FILE, LICENSE_FILE, METAINFO_SOURCE,
                     PACKAGED_FILES, PACKAGED_PROGRAM, SOURCE_DIR, VERSION, WINDOW_TITLE,
                     debian_version, desktop_entry, hardening_report, make_package,
                     release_notes, run, temporary_dir, wait_for, x_server)

PROGRAM = PACKAGED_PROGRAM


def architecture():
    return run("dpkg", "--print-architecture").stdout.strip()


def parse_depends(field):
    """Package names of a Depends field, each alternative counted."""
    return {m.group(1) for clause in field.split(",") for alternative in clause.split("|")
            if (m := re.match(r"\s*([a-z0-9][a-z0-9+.-]*)", alternative))}


def owning_package(library):
    # With merged /usr a library may be registered under either spelling.
    candidates = [library, os.path.realpath(library)]
    candidates += [p[len("/usr"):] if p.startswith("/usr/") else "/usr" + p for p in list(candidates)]
    for path in candidates:
        result = run("dpkg", "-S", path, check=False)
        if result.returncode == 0:
            return result.stdout.split(":")[0].strip()
    raise AssertionError(f"no installed package owns {library}")


def dep5_paragraphs(text):
    """The paragraphs of a machine-readable copyright file as {field: value};
    continuation lines are kept, one per line, without their leading blank."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and name:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def unfold(value):
    """A field's text as one line: the synopsis line left out, '.' lines as breaks."""
    body = value.split("\n")[1:]
    return " ".join(" ".join("" if line.strip() == "." else line for line in body).split())


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = cls.enterClassContext(temporary_dir("deb"))
        cls.deb = make_package(SOURCE_DIR, cls.out / "tree")
        cls.version = debian_version()
        cls.changes = cls.deb.parent / f"quarantile_{cls.version}_{architecture()}.changes"
        run("dpkg-deb", "-x", str(cls.deb), str(cls.out / "root"))
        cls.root = cls.out / "root" / "usr"

    def test_file_name_is_package_version_architecture(self):
        self.assertEqual(self.deb.name, f"quarantile_{self.version}_{architecture()}.deb")

    def test_version_is_the_release_with_a_debian_revision(self):
        self.assertRegex(self.version, rf"\A{re.escape(VERSION)}-[0-9]+\Z")

    def test_changes_are_an_upload_of_the_source_and_the_binaries(self):
        changes = self.changes.read_text()
        self.assertRegex(changes, rf"(?m)^Architecture: source {re.escape(architecture())}$")
        listed = set(re.findall(r"(?m)^ [0-9a-f]{64} \d+ (\S+)$", changes))
        expected = {f"quarantile_{self.version}.dsc", f"quarantile_{VERSION}.orig.tar.gz",
                    f"quarantile_{self.version}.debian.tar.xz", self.deb.name}
        self.assertLessEqual(expected, listed)
        for name in listed:
            with self.subTest(name):
                self.assertTrue((self.deb.parent / name).is_file(), f"{name} is not beside the .changes")

    def field(self, name):
        return run("dpkg-deb", "-f", str(self.deb), name).stdout.strip()

    def test_control_fields(self):
        cases = [
            ("Package", r"quarantile"),
            ("Version", re.escape(debian_version())),
            ("Architecture", re.escape(architecture())),
            ("Section", r"games"),
            ("Homepage", re.escape(ET.parse(METAINFO_SOURCE).getroot().findtext("url[@type='homepage']"))),
            ("Maintainer", r"[^<>]*\S <[^<>@\s]+@[^<>@\s]+>"),
            # A one-line synopsis, then an extended description of indented lines.
            ("Description", r"\S[^\n]*(\n [^\n]+)+"),
        ]
        for name, pattern in cases:
            with self.subTest(name):
                self.assertRegex(self.field(name), rf"\A{pattern}\Z")

    def test_depends_names_the_sdl2_runtime_library(self):
        depends = self.field("Depends")
        self.assertRegex(depends, r"(^|, )libsdl2-2\.0-0 \(>= [0-9][^)]*\)")

    def test_depends_brings_a_libdecor_plugin_for_wayland_title_bars(self):
        # SDL's runtime only recommends the plugin; without one, compositors that
        # leave decorations to the program show the window with no title bar.
        clauses = [c.strip() for c in self.field("Depends").split(",")]
        self.assertIn("libdecor-0-plugin-1-cairo | libdecor-0-plugin-1", clauses)

    def test_depends_covers_every_library_the_program_loads(self):
        depends = parse_depends(self.field("Depends"))
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                            run("readelf", "-d", "-W", str(self.root / PROGRAM)).stdout)
        # As the installed package loads them: from the system, whichever SDL the tests run on.
        ldd = run("env", "-u", "LD_LIBRARY_PATH", "ldd", str(self.root / PROGRAM)).stdout
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", ldd, re.MULTILINE))
        self.assertIn("libSDL2-2.0.so.0", needed)
        for soname in needed:
            with self.subTest(soname):
                self.assertIn(soname, resolved, f"ldd did not resolve {soname}")
                self.assertIn(owning_package(resolved[soname]), depends)

    def test_contents_are_the_installed_files_owned_by_root(self):
        listing = run("dpkg-deb", "-c", str(self.deb)).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            if not mode.startswith("d"):
                files[path.removeprefix("./usr/")] = (mode, owner)
            with self.subTest(path):
                self.assertEqual(owner, "root/root")
        self.assertEqual(set(files), PACKAGED_FILES)
        for path, (mode, _owner) in files.items():
            with self.subTest(path):
                self.assertEqual(mode, "-rwxr-xr-x" if path == PROGRAM else "-rw-r--r--")

    def test_lintian_reports_no_tag_down_to_pedantic(self):
        # The .changes brings the .dsc, the source package and the binaries in with it.
        # Experimental tags (X) are shown too, but they are Lintian's trials, not its verdicts.
        result = run("lintian", "--display-experimental", "--display-info", "--pedantic",
                     "--tag-display-limit", "0", str(self.changes), check=False, timeout=240)
        # The override of newer-standards-version serves Debian 12's lintian, which knows no policy
        # after 4.6.2; a lintian that knows the package's 4.7.2 has nothing to override and says so.
        unused = re.compile(r"I: quarantile source: unused-override newer-standards-version\b")
        tags = [line for line in result.stdout.splitlines()
                if re.match(r"[EWIP]: ", line) and not (unused.match(line) and self.lintian_knows_policy())]
        self.assertEqual(tags, [], result.stdout + result.stderr)
        self.assertIn(result.returncode, (0, 1), result.stderr)

    @staticmethod
    def lintian_knows_policy():
        """Whether lintian's own list of policy releases has the package's Standards-Version."""
        standards = re.search(r"^Standards-Version: (\S+)$", (SOURCE_DIR / "debian" / "control").read_text(),
                              re.MULTILINE).group(1)
        releases = "/usr/share/lintian/data/debian-policy/releases.json"
        return os.path.exists(releases) and f'"{standards}' in open(releases).read()

    def test_desktop_entry_starts_the_game_from_debians_default_path(self):
        command = desktop_entry(self.root / DESKTOP_FILE)["Exec"].split()[0]
        self.assertNotIn("/", command)
        self.assertTrue((self.root / "games" / command).is_file(), f"Exec={command} is not in /usr/games")

    def test_packaged_program_carries_no_compiler_comment(self):
        sections = run("readelf", "-W", "-S", str(self.root / PROGRAM)).stdout
        self.assertRegex(sections, r"\.text\b")
        self.assertNotRegex(sections, r"\.comment\b")

    def test_copyright_file_is_machine_readable_with_the_mit_licence(self):
        text = (self.root / COPYRIGHT_FILE).read_text()
        self.assertEqual(text, (SOURCE_DIR / "debian" / "copyright").read_text())
        paragraphs = dep5_paragraphs(text)
        header, *rest = paragraphs
        self.assertEqual(header.get("Format"),
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = {p["Files"]: p for p in rest if "Files" in p}
        licences = {p["License"].split("\n")[0]: p["License"] for p in rest if "Files" not in p}
        licence_text = LICENSE_FILE.read_text()
        notice = re.search(r"^Copyright \(c\) (.+)$", licence_text, re.MULTILINE).group(1)

        game = files.get("*")
        self.assertIsNotNone(game, "no Files: * paragraph")
        self.assertEqual(game.get("License"), "MIT")
        self.assertEqual(game.get("Copyright"), notice)
        permission = licence_text[licence_text.index("Permission is hereby granted"):]
        self.assertEqual(unfold(licences.get("MIT", "")), " ".join(permission.split()),
                         "the MIT text differs from LICENSE")

        glyphs = files.get("src/render/font_glyphs.cpp")
        self.assertIsNotNone(glyphs, "no Files paragraph for the generated glyph table")
        self.assertEqual(glyphs["License"].split("\n")[0], "public-domain")
        self.assertIn("public domain", unfold(glyphs["License"]))
        for pattern in files:
            with self.subTest(pattern):
                self.assertTrue(list(SOURCE_DIR.glob(pattern)), f"Files: {pattern} names nothing")

    def test_changelog_is_a_debian_changelog_of_every_release(self):
        path = self.root / CHANGELOG_FILE
        header = path.read_bytes()[:10]
        self.assertEqual(header[4:8], b"\0\0\0\0", "the gzip header carries a time")
        with temporary_dir("changelog") as work:
            (work / "changelog").write_bytes(gzip.decompress(path.read_bytes()))
            parsed = run("dpkg-parsechangelog", "-l", str(work / "changelog"), "--all",
                         "-S", "Version").stdout.split()
            newest = run("dpkg-parsechangelog", "-l", str(work / "changelog"),
                         "-S", "Changes").stdout
        self.assertEqual([version.rsplit("-", 1)[0] for version in parsed],
                         [version for version, _, _ in release_notes()])
        self.assertEqual(parsed[0], self.version)
        for item in release_notes()[0][2]:
            with self.subTest(item=item[:40]):
                self.assertIn(" ".join(item.split()), " ".join(newest.replace(" * ", " ").split()))

    def test_packaged_program_is_hardened(self):
        for name, passed, seen in hardening_report(self.root / PROGRAM):
            with self.subTest(name):
                self.assertTrue(passed, f"{name} missing; readelf shows {seen}")

    def test_packaged_program_opens_its_window_and_quits_on_escape(self):
        with x_server() as display, temporary_dir("home") as home:
            env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", HOME=str(home))
            env.pop("WAYLAND_DISPLAY", None)
            # A sanitizer build would fail the exit status on what the system's
            # X11 and D-Bus libraries leave allocated; that is not this test's concern.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            game = subprocess.Popen([str(self.root / PROGRAM)], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
            try:
                def window():
                    if game.poll() is not None:
                        raise AssertionError(f"the game exited {game.returncode}: {game.stderr.read()}")
                    # xdotool cannot always decode the UTF-8 title; xwininfo prints
                    # it as it is. Focus needs the window mapped, not just created.
                    # A window that goes between xwininfo's listing and its query of it fails
                    # the listing (one of the starting game's did once): look again.
                    listing = run("xwininfo", "-root", "-tree", env={"DISPLAY": display}, check=False)
                    if listing.returncode != 0:
                        return None
                    tree = listing.stdout
                    for window_id, name in re.findall(r'^\s*(0x[0-9a-f]+) "(.*)":', tree, re.MULTILINE):
                        info = run("xwininfo", "-id", window_id, env={"DISPLAY": display},
                                   check=False).stdout
                        if name == WINDOW_TITLE and "Map State: IsViewable" in info:
                            return window_id
                    return None

                window_id = wait_for(window, "the game's window")
                run("xdotool", "windowfocus", "--sync", window_id, env={"DISPLAY": display},
                    timeout=20)
                run("xdotool", "key", "Escape", env={"DISPLAY": display})
                stdout, stderr = game.communicate(timeout=20)
                self.assertEqual(game.returncode, 0, stderr)
                self.assertEqual(stdout, "")
            finally:
                if game.poll() is None:
                    game.kill()
                    game.communicate()


if __name__ == "__main__":
    unittest.main()
