# SPDX-License-Identifier: MIT
"""The committed icons are what scripts/make-icons draws."""
import pathlib
import sys
import unittest

from support import SOURCE_DIR, png_image, run, temporary_dir

ICON_DIR = SOURCE_DIR / "data" / "icons"


class Icons(unittest.TestCase):
    def test_committed_icons_match_their_script(self):
        with temporary_dir("icons") as out:
            run(sys.executable, str(SOURCE_DIR / "scripts" / "make-icons"), str(out))
            drawn = sorted(p.name for p in out.iterdir())
            self.assertEqual(drawn, sorted(p.name for p in ICON_DIR.iterdir()))
            for name in drawn:
                with self.subTest(name):
                    read = png_image if name.endswith(".png") else pathlib.Path.read_bytes
                    self.assertTrue(read(out / name) == read(ICON_DIR / name),
                                    f"data/icons/{name} is stale: run scripts/make-icons")


if __name__ == "__main__":
    unittest.main()
