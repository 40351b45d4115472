"""The Debian package that `make package` builds: its name, control fields,
dependencies and contents, and that the program inside it starts."""
import os
import re
import subprocess
import unittest

from support import (BUILD_DIR, CPACK, INSTALLED_FILES, PROGRAM, VERSION, WINDOW_TITLE,
                     hardening_report, run, temporary_dir, wait_for, x_server)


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


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = cls.enterClassContext(temporary_dir("deb"))
        run(CPACK, "-G", "DEB", "--config", str(BUILD_DIR / "CPackConfig.cmake"),
            "-B", str(cls.out), timeout=240)
        cls.deb = cls.out / f"quarantile_{VERSION}_{architecture()}.deb"
        if cls.deb.is_file():
            run("dpkg-deb", "-x", str(cls.deb), str(cls.out / "root"))
        cls.root = cls.out / "root" / "usr"

    def setUp(self):
        self.assertTrue(self.deb.is_file(),
                        f"no {self.deb.name}; cpack wrote {sorted(p.name for p in self.out.iterdir())}")

    def field(self, name):
        return run("dpkg-deb", "-f", str(self.deb), name).stdout.strip()

    def test_control_fields(self):
        cases = [
            ("Package", r"quarantile"),
            ("Version", re.escape(VERSION)),
            ("Architecture", re.escape(architecture())),
            ("Section", r"games"),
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

    def test_depends_covers_every_library_the_program_loads(self):
        depends = parse_depends(self.field("Depends"))
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                            run("readelf", "-d", "-W", str(self.root / PROGRAM)).stdout)
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run("ldd", str(self.root / PROGRAM)).stdout,
                                   re.MULTILINE))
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
        self.assertEqual(set(files), INSTALLED_FILES)
        for path, (mode, _owner) in files.items():
            with self.subTest(path):
                self.assertEqual(mode, "-rwxr-xr-x" if path == PROGRAM else "-rw-r--r--")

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
                    tree = run("xwininfo", "-root", "-tree", env={"DISPLAY": display}).stdout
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
