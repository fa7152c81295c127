#!/usr/bin/env python3
"""Each packaged program's --help and --version agree with its manual page.

Usage: check_manpages.py --man-dir DIR --version V NAME=PROGRAM...

- --help and --version answer on standard output with exit status 0, without a display;
- --version prints "<name> <version>", the version the manual page carries in .TH;
- the options named in the manual page (but for its examples) and in --help are the same
  set, and so are the commands (manual section COMMANDS, help lines "  command ...").
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)")
HELP_COMMAND = re.compile(r"^  ([a-z][a-z-]*)\b")


def man_text(path):
    """The text of a roff page: escapes resolved, macro names dropped, comments skipped."""
    lines = []
    for raw in open(path, encoding="utf-8"):
        if raw.startswith('.\\"'):
            continue
        line = raw.rstrip("\n")
        macro = None
        if line.startswith("."):
            macro, _, line = line.partition(" ")
        line = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", line)
        line = line.replace("\\-", "-").replace("\\ ", " ").replace("\\(em", "-")
        lines.append((macro, line))
    return lines


def man_parts(path):
    lines = man_text(path)
    th = next(text for macro, text in lines if macro == ".TH")
    version = re.search(r'"[^"]*\s([0-9][0-9.]*)"', th)
    options = set()
    commands = set()
    section = None
    after_tp = False
    for macro, text in lines:
        if macro == ".SH":
            section = text.strip('"')
        if section not in ("EXAMPLES", "SEE ALSO"):  # examples may run other programs
            options.update(OPTION.findall(text))
        if section == "COMMANDS" and after_tp and macro in (".B", ".BR", ".BI"):
            word = text.split()[0].strip('"')
            if re.fullmatch(r"[a-z][a-z-]*", word):
                commands.add(word)
        after_tp = macro == ".TP"
    return (version.group(1) if version else None), options, commands


def run(program, arg, env):
    return subprocess.run([program, arg], capture_output=True, text=True, timeout=30, env=env)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--man-dir", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()

    failures = []
    with tempfile.TemporaryDirectory() as home:
        # No display, and a data root of its own should a program start anyway.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(INVDESK_HOME=home, QT_QPA_PLATFORM="minimal")
        for entry in args.programs:
            name, _, program = entry.partition("=")
            page = os.path.join(args.man_dir, name + ".1")
            man_version, man_options, man_commands = man_parts(page)
            if man_version != args.version:
                failures.append(f"{page}: .TH carries version {man_version}, not {args.version}")

            try:
                helped = run(program, "--help", env)
                versioned = run(program, "--version", env)
            except subprocess.TimeoutExpired as e:
                failures.append(f"{name}: no answer to {e.cmd[1]} (did it start instead?)")
                continue
            if helped.returncode != 0 or not helped.stdout.strip():
                failures.append(f"{name} --help: status {helped.returncode}, output {helped.stdout!r}")
            if versioned.returncode != 0 or versioned.stdout != f"{name} {args.version}\n":
                failures.append(f"{name} --version: status {versioned.returncode}, "
                                f"output {versioned.stdout!r}, expected {name} {args.version!r}")

            help_options = set(OPTION.findall(helped.stdout))
            for o in sorted(man_options - help_options):
                failures.append(f"{name}: {o} is in the manual page but not in --help")
            for o in sorted(help_options - man_options):
                failures.append(f"{name}: {o} is in --help but not in the manual page")
            help_commands = {m.group(1) for line in helped.stdout.splitlines()
                             if (m := HELP_COMMAND.match(line))}
            for c in sorted(man_commands - help_commands):
                failures.append(f"{name}: command {c} is in the manual page but not in --help")
            for c in sorted(help_commands - man_commands):
                failures.append(f"{name}: command {c} is in --help but not in the manual page")

    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(f"{len(args.programs)} programs agree with their manual pages")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
