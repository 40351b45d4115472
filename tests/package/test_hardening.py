"""The built program carries the hardening of Debian's own packages."""
import unittest

from support import BINARY, hardening_report


class Hardening(unittest.TestCase):
    def test_built_program_is_hardened(self):
        for name, passed, seen in hardening_report(BINARY):
            with self.subTest(name):
                self.assertTrue(passed, f"{BINARY}: {name} missing; readelf shows {seen}")


if __name__ == "__main__":
    unittest.main()
