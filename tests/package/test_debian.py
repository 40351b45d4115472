# SPDX-License-Identifier: MIT
"""The debian/ folder as the project keeps it: its changelog made from NEWS.md, its
Build-Depends the packages scripts/install-deps installs to build and test, the unit suite left
out under nocheck, and one copyright file in the tree."""
import re
import unittest

from support import SOURCE_DIR, release_notes, run, temporary_dir

DEBIAN = SOURCE_DIR / "debian"
INSTALL_DEPS = SOURCE_DIR / "scripts" / "install-deps"
# Debian's build-essential set brings these to every build; the libdecor plugin is only run.
NOT_BUILD_DEPENDS = {"g++", "make", "libdecor-0-plugin-1-cairo"}


def install_deps_list(name):
    """The package names of one list in scripts/install-deps, comments left out."""
    text = INSTALL_DEPS.read_text()
    body = re.search(rf"^{name}_packages=\((.*?)^\)", text, re.MULTILINE | re.DOTALL)
    if body is None:
        raise AssertionError(f"scripts/install-deps has no {name}_packages")
    return {word for line in body.group(1).splitlines()
            for word in line.split("#")[0].split()}


def control_field(name):
    text = (DEBIAN / "control").read_text()
    m = re.search(rf"^{name}:((?:.*)(?:\n[ \t].*)*)", text, re.MULTILINE)
    if m is None:
        raise AssertionError(f"debian/control has no {name}")
    return m.group(1)


def relation_names(field):
    """{package: profile restriction or ""} of a relationship field."""
    names = {}
    for clause in field.split(","):
        if m := re.match(r"\s*([a-z0-9][a-z0-9+.-]*)[^<]*(<[^>]*>)?", clause):
            names[m.group(1)] = m.group(2) or ""
    return names


class Changelog(unittest.TestCase):
    def test_debian_changelog_is_what_news_md_makes(self):
        made = run(str(SOURCE_DIR / "scripts" / "debian-changelog"), str(SOURCE_DIR)).stdout
        self.assertEqual((DEBIAN / "changelog").read_text(), made,
                         "debian/changelog is not NEWS.md's: run scripts/debian-changelog > debian/changelog")

    def test_debian_changelog_has_every_release_of_news_md(self):
        versions = run("dpkg-parsechangelog", "-l", str(DEBIAN / "changelog"), "--all",
                       "-S", "Version").stdout.split()
        self.assertEqual([v.rsplit("-", 1)[0] for v in versions], [v for v, _, _ in release_notes()])

    def test_a_news_md_that_breaks_its_form_is_refused(self):
        with temporary_dir("news") as tree:
            (tree / "debian").mkdir()
            (tree / "debian" / "control").write_text((DEBIAN / "control").read_text())
            cases = [
                ("no date", "## 2.0.0\n\n- A change.\n"),
                ("no item", "## 2.0.0 (2027-01-01)\n"),
                ("loose text", "## 2.0.0 (2027-01-01)\n\nA change.\n"),
            ]
            for name, text in cases:
                with self.subTest(name):
                    (tree / "NEWS.md").write_text("# Release notes\n\n" + text)
                    result = run(str(SOURCE_DIR / "scripts" / "debian-changelog"), str(tree), check=False)
                    self.assertNotEqual(result.returncode, 0, result.stdout)


class Control(unittest.TestCase):
    def test_build_depends_are_what_install_deps_installs_to_build_and_run_the_unit_suite(self):
        depends = relation_names(control_field("Build-Depends"))
        wanted = (install_deps_list("run") | install_deps_list("unit")) - NOT_BUILD_DEPENDS
        self.assertEqual(set(depends) - {"debhelper-compat"}, wanted)
        for name in install_deps_list("unit"):
            with self.subTest(name):
                self.assertEqual(depends[name], "<!nocheck>", "needed only by the unit suite")

    def test_install_deps_has_debhelper_for_the_package_build(self):
        self.assertLessEqual({"build-essential", "dpkg-dev", "debhelper"}, install_deps_list("deb"))


class Copyright(unittest.TestCase):
    def test_there_is_one_copyright_file(self):
        tracked = run("git", "-C", str(SOURCE_DIR), "ls-files").stdout.splitlines()
        self.assertEqual([p for p in tracked if p.rsplit("/", 1)[-1] == "copyright"], ["debian/copyright"])


if __name__ == "__main__":
    unittest.main()
