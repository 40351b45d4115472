# SPDX-License-Identifier: MIT
"""What the packaging tests share: the build's paths, the installed layout,
the tools they run, ELF hardening checks and a private X server."""
import contextlib
import os
import pathlib
import re
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

CMAKE = os.environ["QUARANTILE_CMAKE"]
BUILD_DIR = pathlib.Path(os.environ["QUARANTILE_BUILD_DIR"])
SOURCE_DIR = pathlib.Path(os.environ["QUARANTILE_SOURCE_DIR"])
BINARY = pathlib.Path(os.environ["QUARANTILE_BINARY"])
VERSION = os.environ["QUARANTILE_VERSION"]
CONFIGURED_PREFIX = os.environ["QUARANTILE_PREFIX"]
BINDIR = os.environ["QUARANTILE_BINDIR"]
DATADIR = os.environ["QUARANTILE_DATADIR"]
MANDIR = os.environ["QUARANTILE_MANDIR"]
FORTIFIED = os.environ["QUARANTILE_FORTIFY"] == "1"
SANITIZED = os.environ.get("QUARANTILE_SANITIZED") == "1"

WINDOW_TITLE = "Vorlune \u2014 Quarantile"
DESKTOP_FILE = f"{DATADIR}/applications/quarantile.desktop"
METAINFO_FILE = f"{DATADIR}/metainfo/com.vorlune.quarantile.metainfo.xml"
ICON_NAME = "quarantile"
PNG_ICON_SIZES = (64, 128, 256)
PNG_ICONS = {size: f"{DATADIR}/icons/hicolor/{size}x{size}/apps/{ICON_NAME}.png"
             for size in PNG_ICON_SIZES}
SVG_ICON = f"{DATADIR}/icons/hicolor/scalable/apps/{ICON_NAME}.svg"
MANUAL = f"{MANDIR}/man6/quarantile.6.gz"
PROGRAM = f"{BINDIR}/quarantile"

# Every file an install puts down, relative to the prefix; nothing else may appear.
INSTALLED_FILES = frozenset(
    [PROGRAM, DESKTOP_FILE, METAINFO_FILE, SVG_ICON, MANUAL, *PNG_ICONS.values()])

# The Debian package keeps the game where Debian keeps games, and adds its doc folder and
# what it tells lintian.
PACKAGED_PROGRAM = "games/quarantile"
COPYRIGHT_FILE = "share/doc/quarantile/copyright"
CHANGELOG_FILE = "share/doc/quarantile/changelog.Debian.gz"
LINTIAN_OVERRIDES = "share/lintian/overrides/quarantile"
PACKAGED_FILES = ((INSTALLED_FILES - {PROGRAM})
                  | {PACKAGED_PROGRAM, COPYRIGHT_FILE, CHANGELOG_FILE, LINTIAN_OVERRIDES})
METAINFO_SOURCE = SOURCE_DIR / "data" / "com.vorlune.quarantile.metainfo.xml"
RELEASE_NOTES = SOURCE_DIR / "NEWS.md"
LICENSE_FILE = SOURCE_DIR / "LICENSE"


def run(*command, env=None, check=True, timeout=120, cwd=None):
    """Runs a command, output captured as text; a failure shows all of it."""
    merged = dict(os.environ, **(env or {}))
    result = subprocess.run(command, env=merged, cwd=cwd, capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError(
            f"{' '.join(map(str, command))} exited {result.returncode}\n"
            f"stdout:\n{result.stdout}\nstderr:\n{result.stderr}")
    return result


def make_package(checkout, package_dir, umask=None, jobs=3, dist=None):
    """`make package` in a checkout, its output in package_dir; returns the .deb.
    The unit suite is left out (DEB_BUILD_OPTIONS=nocheck): the suite runs it itself."""
    # Not a sub-make of whatever runs the tests: no job server to share.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    env.pop("SOURCE_DATE_EPOCH", None)
    env["DEB_BUILD_OPTIONS"] = "nocheck"
    # The package's dependencies are read from the system's own SDL, whichever SDL the
    # tests themselves run on.
    env.pop("LD_LIBRARY_PATH", None)
    command = ["make", "-C", str(checkout), "package", f"PACKAGE_DIR={package_dir}", f"JOBS={jobs}"]
    if dist is not None:
        command.append(f"DIST={dist}")
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600,
                            preexec_fn=None if umask is None else lambda: os.umask(umask))
    if result.returncode != 0:
        raise AssertionError(f"make package exited {result.returncode}\n{result.stdout}{result.stderr}")
    debs = sorted(pathlib.Path(package_dir).glob("quarantile_*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"make package left {debs} in {package_dir}")
    return debs[0]


def debian_version():
    """The package's version, upstream's and the Debian revision, as debian/changelog has it."""
    return run("dpkg-parsechangelog", "-l", str(SOURCE_DIR / "debian" / "changelog"),
               "-S", "Version").stdout.strip()


def release_notes():
    """[(version, date, [item])] of NEWS.md, newest first, each item on one line."""
    releases = []
    for line in RELEASE_NOTES.read_text(encoding="utf-8").splitlines():
        if m := re.fullmatch(r"## (\S+) \((\S+)\)", line):
            releases.append((m.group(1), m.group(2), []))
        elif releases and line.startswith("- "):
            releases[-1][2].append(line[2:].strip())
        elif releases and releases[-1][2] and line.startswith("  "):
            releases[-1][2][-1] += " " + line.strip()
    return releases


@contextlib.contextmanager
def temporary_dir(prefix):
    path = pathlib.Path(tempfile.mkdtemp(prefix=f"quarantile-{prefix}-"))
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def files_under(root):
    """Regular files and symbolic links below root, as paths relative to it."""
    return {str(p.relative_to(root)) for p in root.rglob("*") if p.is_file() or p.is_symlink()}


def png_size(path):
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def png_image(path):
    """The header and the decompressed scanlines: what a PNG shows, whatever compressed it."""
    data = pathlib.Path(path).read_bytes()
    png_size(path)
    header, pixels, offset = None, b"", 8
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            pixels += body
        offset += 12 + length
    return header, zlib.decompress(pixels)


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    entry, group = {}, None
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("["):
            group = line.strip()
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key.strip()] = value.strip()
    return entry


# ELF hardening, each check a name and a test of readelf's report.
def _readelf(binary, *options):
    return run("readelf", "-W", *options, str(binary)).stdout


def _dynamic_flags(binary):
    flags = set()
    for line in _readelf(binary, "-d").splitlines():
        m = re.search(r"\((FLAGS|FLAGS_1)\)\s+(?:Flags:)?\s*(.*)$", line)
        if m:
            flags.update(f"{m.group(1)}:{word}" for word in m.group(2).split())
    return flags


def _segments(binary):
    return {line.split()[0] for line in _readelf(binary, "-l").splitlines()
            if re.match(r"\s+[A-Z_]+\s+0x", line)}


def _dynamic_symbols(binary):
    names = set()
    for line in _readelf(binary, "--dyn-syms").splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":"):
            names.add(fields[7].split("@")[0])
    return names


def hardening_report(binary):
    """(check name, passed, what readelf showed) for every hardening property."""
    elf_type = re.search(r"Type:\s+(\w+)", _readelf(binary, "-h")).group(1)
    flags = _dynamic_flags(binary)
    segments = _segments(binary)
    symbols = _dynamic_symbols(binary)
    fortified = sorted(s for s in symbols if re.fullmatch(r"__\w+_chk", s) and s != "__stack_chk_fail")
    checks = [
        ("position-independent: ELF type DYN", elf_type == "DYN", elf_type),
        ("position-independent: program interpreter", "INTERP" in segments, sorted(segments)),
        ("position-independent: DF_1_PIE", "FLAGS_1:PIE" in flags, sorted(flags)),
        ("RELRO segment", "GNU_RELRO" in segments, sorted(segments)),
        ("BIND_NOW", "FLAGS:BIND_NOW" in flags or "FLAGS_1:NOW" in flags, sorted(flags)),
        ("stack protector", "__stack_chk_fail" in symbols, "no __stack_chk_fail import"),
    ]
    if FORTIFIED:
        checks.append(("fortified calls", bool(fortified), fortified or "no __*_chk import"))
    return checks


@contextlib.contextmanager
def x_server(deadline_s=20):
    """A private Xvfb on a display it picks itself; yields the DISPLAY value."""
    read_end, write_end = os.pipe()
    log = tempfile.TemporaryFile()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log)
    os.close(write_end)
    try:
        number = b""
        deadline = time.monotonic() + deadline_s
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise AssertionError("Xvfb did not report its display in time")
            chunk = os.read(read_end, 16)
            if not chunk:
                log.seek(0)
                raise AssertionError(f"Xvfb stopped: {log.read().decode(errors='replace')}")
            number += chunk
        yield f":{number.decode().strip()}"
    finally:
        os.close(read_end)
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()


def wait_for(condition, what, deadline_s=20, poll_s=0.05):
    deadline = time.monotonic() + deadline_s
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(poll_s)
    raise AssertionError(f"timed out after {deadline_s} s waiting for {what}")
