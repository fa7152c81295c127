#!/usr/bin/env python3
"""The package's file list, checked on a staged install (cmake --install, prefix /usr).

Usage: check_package_files.py [--cmake CMAKE] --build-dir B --source-dir S --version V
                              --private-libdir LIBDIR --programs P...

Checks that the staged tree holds exactly: the programs in usr/bin (no test, benchmark or
demonstration), the device and Sealkit libraries with their SONAME links in the package's own
library folder usr/LIBDIR (found by the programs through their RPATH, nothing taken from the
build tree), every delivered file of data/ unchanged in usr/share/invdesk, the desktop entry and AppStream
metadata (both validated), the icon as SVG and PNGs of 16 to 256 pixels, a compressed manual
page per program and the package's copyright and changelog.
"""
import argparse
import filecmp
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "com.brenvik.invdesk"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
LIBRARIES = {"libnorfell.so.1": "libnorfell.so.1.0.0", "libsealkit.so.1": "libsealkit.so.1.0.0"}
REQUIRED_PROGRAMS = {"invdesk", "taxbox", "taxserver"}
NOT_DELIVERED = {"images/make-forms.sh"}

failures = []


def fail(text):
    failures.append(text)


def tool(name, package):
    path = shutil.which(name)
    if not path:
        fail(f"{name} is missing (Debian package {package}; scripts/install-deps.sh installs it)")
    return path


def files_under(root):
    out = set()
    for dirpath, dirnames, filenames in os.walk(root):
        for n in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            out.add(os.path.relpath(os.path.join(dirpath, n), root))
    return out


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def dynamic_section(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    return {m.group(1): m.group(2) for m in re.finditer(r"\((\w+)\)\s+[^:]*:\s*\[([^\]]*)\]", out)}


def check(args, stage):
    usr = os.path.join(stage, "usr")
    programs = args.programs
    libdir = args.private_libdir
    if not re.fullmatch(r"lib/([a-z0-9_]+-linux-gnu[a-z0-9_]*/)?invdesk", libdir):
        fail(f"{libdir} is not a library folder of the package's own")
    data_dir = os.path.join(args.source_dir, "data")

    missing = REQUIRED_PROGRAMS - set(programs)
    if missing:
        fail(f"programs not packaged: {sorted(missing)}")
    for p in programs:
        if re.search(r"test|bench|demo", p):
            fail(f"{p} does not belong in the package")

    delivered = {f for f in files_under(data_dir) if f not in NOT_DELIVERED}
    expected = {f"bin/{p}" for p in programs}
    expected |= {f"share/man/man1/{p}.1.gz" for p in programs}
    expected |= {f"{libdir}/{n}" for pair in LIBRARIES.items() for n in pair}
    expected |= {f"share/invdesk/{f}" for f in delivered}
    expected |= {f"share/applications/{APP_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml",
                 "share/icons/hicolor/scalable/apps/invdesk.svg",
                 "share/doc/invdesk/copyright", "share/doc/invdesk/changelog.gz"}
    expected |= {f"share/icons/hicolor/{s}x{s}/apps/invdesk.png" for s in ICON_SIZES}
    staged = files_under(usr)
    extra = files_under(stage) - {os.path.join("usr", f) for f in staged}
    for f in sorted(expected - staged):
        fail(f"missing from the package: /usr/{f}")
    for f in sorted(staged - expected):
        fail(f"unexpected in the package: /usr/{f}")
    for f in sorted(extra):
        fail(f"installed outside /usr: /{f}")

    # Delivered files unchanged: the data root is filled from them.
    for f in sorted(delivered & {s[len("share/invdesk/"):] for s in staged if s.startswith("share/invdesk/")}):
        if not filecmp.cmp(os.path.join(data_dir, f), os.path.join(usr, "share/invdesk", f), shallow=False):
            fail(f"/usr/share/invdesk/{f} differs from data/{f}")
    for key in ("schema.sql", "seed.sql", "views.sql"):
        if f"share/invdesk/{key}" not in staged:
            fail(f"the data root's database defaults need /usr/share/invdesk/{key}")

    # Libraries: real file with the SONAME, SONAME link pointing at it, no development link.
    for soname, real in LIBRARIES.items():
        link = os.path.join(usr, libdir, soname)
        if os.path.islink(link) and os.readlink(link) != real:
            fail(f"{soname} points at {os.readlink(link)}, not {real}")
        path = os.path.join(usr, libdir, real)
        if os.path.isfile(path) and dynamic_section(path).get("SONAME") != soname:
            fail(f"{real} carries SONAME {dynamic_section(path).get('SONAME')}, not {soname}")

    # Programs: executable, finding the package's libraries and none of the build tree.
    lib_dir = os.path.realpath(os.path.join(usr, libdir))
    build_dir = os.path.realpath(args.build_dir)
    for p in programs:
        path = os.path.join(usr, "bin", p)
        if not os.path.isfile(path):
            continue
        if not os.access(path, os.X_OK):
            fail(f"/usr/bin/{p} is not executable")
        section = dynamic_section(path)
        for key in ("RPATH", "RUNPATH"):
            for entry in filter(None, section.get(key, "").split(":")):
                if entry != f"$ORIGIN/../{libdir}":
                    fail(f"/usr/bin/{p}: {key} entry {entry} (only $ORIGIN/../{libdir} belongs there)")
        ldd = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
        for line in ldd.splitlines():
            m = re.match(r"\s*(\S+) => (.*?)(?: \(0x[0-9a-f]+\))?$", line)
            if not m:
                continue
            name, target = m.groups()
            if target == "not found":
                fail(f"/usr/bin/{p}: {name} not found")
            elif os.path.realpath(target).startswith(build_dir + os.sep):
                fail(f"/usr/bin/{p}: {name} taken from the build tree ({target})")
            elif name.startswith(("libnorfell", "libsealkit")) and \
                    os.path.dirname(os.path.realpath(target)) != lib_dir:
                fail(f"/usr/bin/{p}: {name} taken from {target}, not /usr/{libdir}")
    if "invdesk" in programs and "libnorfell.so.1" not in subprocess.run(
            ["ldd", os.path.join(usr, "bin/invdesk")], capture_output=True, text=True).stdout:
        fail("/usr/bin/invdesk does not load the device library")

    # Desktop entry.
    desktop = os.path.join(usr, "share/applications", APP_ID + ".desktop")
    entry = {}
    if os.path.isfile(desktop):
        validate = tool("desktop-file-validate", "desktop-file-utils")
        if validate:
            r = subprocess.run([validate, desktop], capture_output=True, text=True)
            if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
                fail(f"desktop-file-validate: {r.stdout}{r.stderr}")
        for line in open(desktop, encoding="utf-8"):
            key, sep, value = line.rstrip("\n").partition("=")
            if sep:
                entry[key] = value
        if entry.get("Exec", "").split(" ")[0] not in programs:
            fail(f"desktop entry runs {entry.get('Exec')!r}, not a packaged program")
        if entry.get("Icon") != "invdesk":
            fail(f"desktop entry names the icon {entry.get('Icon')!r}")
        for key in ("Name", "Name[zh_CN]", "Comment", "Comment[zh_CN]"):
            if not entry.get(key):
                fail(f"desktop entry has no {key}")
        categories = entry.get("Categories", "").split(";")
        if "Office" not in categories or "Finance" not in categories:
            fail(f"desktop entry categories {entry.get('Categories')!r}")

    # AppStream metadata.
    metainfo = os.path.join(usr, "share/metainfo", APP_ID + ".metainfo.xml")
    if os.path.isfile(metainfo):
        cli = tool("appstreamcli", "appstream")
        if cli:
            r = subprocess.run([cli, "validate", "--no-net", metainfo], capture_output=True, text=True)
            if r.returncode != 0:
                fail(f"appstreamcli validate: {r.stdout}{r.stderr}")
        root = ET.parse(metainfo).getroot()
        if root.findtext("id") != APP_ID:
            fail(f"metainfo id {root.findtext('id')!r}")
        if root.findtext("launchable") != APP_ID + ".desktop":
            fail(f"metainfo launchable {root.findtext('launchable')!r}")
        releases = [r.get("version") for r in root.iter("release")]
        if not releases or releases[0] != args.version:
            fail(f"metainfo's newest release is {releases[:1]}, not {args.version}")
        for b in root.iter("binary"):
            if b.text not in programs:
                fail(f"metainfo provides {b.text}, which is not packaged")

    # Icons: the scalable drawing and PNGs of the size their folder names.
    for s in ICON_SIZES:
        png = os.path.join(usr, f"share/icons/hicolor/{s}x{s}/apps/invdesk.png")
        if os.path.isfile(png) and png_size(png) != (s, s):
            fail(f"{s}x{s} icon is {png_size(png)}")
    svg = os.path.join(usr, "share/icons/hicolor/scalable/apps/invdesk.svg")
    if os.path.isfile(svg) and not ET.parse(svg).getroot().tag.endswith("svg"):
        fail("the scalable icon is not SVG")

    # Manual pages: compressed roff of this version.
    for p in programs:
        page = os.path.join(usr, f"share/man/man1/{p}.1.gz")
        if not os.path.isfile(page):
            continue
        text = gzip.open(page, "rt", encoding="utf-8").read()
        th = re.search(r"^\.TH (\S+) 1 .*\"invdesk ([^\"]+)\"", text, re.M)
        if not th or th.group(1) != p.upper() or th.group(2) != args.version:
            fail(f"{p}.1: title line {th.group(0) if th else None!r}")
        if not re.search(rf"^\.SH NAME\n{re.escape(p)} \\- ", text, re.M):
            fail(f"{p}.1: NAME section does not name {p}")

    changelog = os.path.join(usr, "share/doc/invdesk/changelog.gz")
    if os.path.isfile(changelog):
        first = gzip.open(changelog, "rt", encoding="utf-8").readline()
        if not first.startswith(f"invdesk ({args.version}) "):
            fail(f"the changelog's newest entry is {first.strip()!r}, not version {args.version}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cmake", default="cmake")
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--source-dir", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--private-libdir", required=True)
    ap.add_argument("--programs", nargs="+", required=True)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as stage:
        env = dict(os.environ, DESTDIR=stage)
        r = subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", "/usr"],
                           capture_output=True, text=True, env=env)
        if r.returncode != 0:
            print(r.stdout, r.stderr)
            print("FAIL: cmake --install failed (is everything built?)")
            return 1
        check(args, stage)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("the staged package holds what it should")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
