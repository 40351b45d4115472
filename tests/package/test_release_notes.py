# SPDX-License-Identifier: MIT
"""NEWS.md is the one list of releases: the metainfo must say the same."""
import unittest
import xml.etree.ElementTree as ET

from support import METAINFO_SOURCE, VERSION, release_notes


def words(text):
    return " ".join(text.split())


class ReleaseNotes(unittest.TestCase):
    def test_newest_release_is_this_version(self):
        self.assertEqual(release_notes()[0][0], VERSION)

    def test_metainfo_lists_the_same_releases_with_the_same_changes(self):
        notes = [(version, date, [words(item) for item in items])
                 for version, date, items in release_notes()]
        metainfo = [(r.get("version"), r.get("date"),
                     [words("".join(li.itertext())) for li in r.findall("description/ul/li")])
                    for r in ET.parse(METAINFO_SOURCE).getroot().findall("releases/release")]
        self.assertTrue(notes, "NEWS.md lists no release")
        self.assertEqual(metainfo, notes)


if __name__ == "__main__":
    unittest.main()
