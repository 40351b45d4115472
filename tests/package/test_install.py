# SPDX-License-Identifier: MIT
"""`cmake --install` into a temporary DESTDIR: where every file lands, and
whether the desktop files, icons and manual page are sound."""
import os
import pathlib
import unittest
import xml.etree.ElementTree as ET

from support import (BINDIR, BUILD_DIR, CMAKE, CONFIGURED_PREFIX, DESKTOP_FILE, ICON_NAME,
                     INSTALLED_FILES, MANUAL, METAINFO_FILE, PNG_ICONS, PROGRAM, SVG_ICON,
                     VERSION, desktop_entry, files_under, png_size, run, temporary_dir)


def install(destdir, prefix=None):
    command = [CMAKE, "--install", str(BUILD_DIR)]
    if prefix is not None:
        command += ["--prefix", prefix]
    run(*command, env={"DESTDIR": str(destdir)})


class Prefixes(unittest.TestCase):
    def test_install_puts_every_file_under_destdir_and_prefix(self):
        cases = [
            ("configured prefix", None, CONFIGURED_PREFIX),
            ("distribution prefix", "/usr", "/usr"),
            ("prefix of its own", "/opt/quarantile", "/opt/quarantile"),
        ]
        for name, prefix, expected_root in cases:
            with self.subTest(name), temporary_dir("destdir") as destdir:
                install(destdir, prefix)
                root = destdir / expected_root.lstrip("/")
                self.assertEqual(files_under(destdir),
                                 {str(root.relative_to(destdir) / f) for f in INSTALLED_FILES})
                self.assertTrue(os.access(root / PROGRAM, os.X_OK), f"{PROGRAM} is not executable")


class InstalledFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = cls.enterClassContext(temporary_dir("installed"))
        install(cls.destdir, "/usr")
        cls.root = cls.destdir / "usr"

    def test_desktop_entry_passes_desktop_file_validate(self):
        result = run("desktop-file-validate", str(self.root / DESKTOP_FILE), check=False)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_desktop_entry_launches_the_installed_game_from_the_games_menu(self):
        entry = desktop_entry(self.root / DESKTOP_FILE)
        self.assertTrue((self.root / BINDIR / entry.get("Exec", "")).is_file(),
                        f"Exec={entry.get('Exec')} is not the installed program")
        self.assertEqual(entry.get("Icon"), ICON_NAME)
        self.assertEqual(entry.get("Terminal"), "false")
        self.assertLessEqual({"Game", "BlocksGame"}, set(entry.get("Categories", "").split(";")))
        self.assertTrue(entry.get("Comment"), "no Comment")

    def test_metainfo_passes_appstreamcli(self):
        result = run("appstreamcli", "validate", "--no-net", str(self.root / METAINFO_FILE),
                     check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_installed_tree_passes_appstreamcli(self):
        # The tree check also ties the metainfo to its desktop entry; a tree
        # without metadata would pass it with a mere note.
        result = run("appstreamcli", "validate-tree", "--no-net", "--format", "yaml",
                     str(self.destdir), check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("dir-no-metadata-found", result.stdout)

    def test_metainfo_names_installed_files_and_this_version(self):
        component = ET.parse(self.root / METAINFO_FILE).getroot()
        self.assertEqual(component.findtext("id") + ".metainfo.xml", pathlib.Path(METAINFO_FILE).name)
        binary = component.findtext("provides/binary")
        self.assertTrue((self.root / BINDIR / binary).is_file(), f"binary {binary} is not installed")
        self.assertIsNotNone(component.find("content_rating"), "no content rating")
        releases = [r.get("version") for r in component.findall("releases/release")]
        self.assertTrue(releases, "no releases")
        self.assertEqual(releases[0], VERSION, "the newest release is not this version")

    def test_each_png_icon_has_the_size_of_its_folder(self):
        for size, path in PNG_ICONS.items():
            with self.subTest(size=size):
                self.assertEqual(png_size(self.root / path), (size, size))

    def test_svg_icon_is_a_scalable_square_drawing(self):
        svg = ET.parse(self.root / SVG_ICON).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        _, _, width, height = (float(v) for v in svg.get("viewBox").split())
        self.assertEqual(width, height)

    def test_manual_page_renders_without_warnings(self):
        env = {"MANWIDTH": "80", "MANPAGER": "cat", "PAGER": "cat", "LC_ALL": "C.UTF-8"}
        result = run("man", "--warnings=w", "-l", str(self.root / MANUAL), env=env, check=False)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        page = result.stdout
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS", "ENVIRONMENT", "COPYRIGHT"):
            with self.subTest(heading=heading):
                self.assertRegex(page, rf"(?m)^{heading}$")
        self.assertIn("SDL_VIDEODRIVER", page)
        self.assertIn(f"Quarantile {VERSION}", page)
        self.assertIn("MIT licence", page)


if __name__ == "__main__":
    unittest.main()
