# SPDX-License-Identifier: MIT
"""The built program carries the hardening of Debian's own packages, and no
folder of the machine that built it."""
import unittest

from support import BINARY, BUILD_DIR, SANITIZED, SOURCE_DIR, hardening_report


class Hardening(unittest.TestCase):
    def test_built_program_is_hardened(self):
        for name, passed, seen in hardening_report(BINARY):
            with self.subTest(name):
                self.assertTrue(passed, f"{BINARY}: {name} missing; readelf shows {seen}")


@unittest.skipIf(SANITIZED, "the sanitizers write the source paths into their reports")
class BuildPaths(unittest.TestCase):
    def test_built_program_names_neither_the_checkout_nor_the_build_tree(self):
        # Clones in different folders must build the same program, debug
        # information included.
        data = BINARY.read_bytes()
        for folder in (SOURCE_DIR, BUILD_DIR):
            with self.subTest(str(folder)):
                at = data.find(str(folder).encode())
                self.assertEqual(at, -1, f"{BINARY} names {folder} at byte {at}")


if __name__ == "__main__":
    unittest.main()
