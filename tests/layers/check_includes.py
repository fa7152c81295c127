#!/usr/bin/env python3
"""Fails when a source file includes from a layer above its own, or includes a
project header by anything but its path from the repository root.

Layers, lowest first; a file may include its own layer and those below it.
Folders not named here (tests/, bench/, tools/) may include any layer.
The window-free parts of core/ and device/ include no window file of their layer.
"""
import os
import re
import sys

LAYERS = ["core", "device", "net", "masterdata", "print", "invoice", "declare", "reports", "backup", "app"]
# The separate library keeps its own include style and includes nothing of ours.
OWN_STYLE = ("sealkit/", "tests/sealkit/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
# The window-free parts of the lowest layers (targets invdesk_core and invdesk_device), which a
# program without a display links: they include no window file and no Qt Gui/Widgets header.
WINDOW_FILES = ("core/widgets/", "device/tfrmpackage.")
WINDOW_MODULES = ("QtGui/", "QtWidgets/", "QtPrintSupport/")


def window_free(path):
    return path.startswith(("core/", "device/")) and not path.startswith(WINDOW_FILES)


def layer_of(path):
    top = path.split("/", 1)[0]
    return LAYERS.index(top) if top in LAYERS else None


def check(root):
    faults = []
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/")
            if rel.startswith(OWN_STYLE):
                continue
            own = layer_of(rel)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    system = SYSTEM_INCLUDE.match(line)
                    if system and window_free(rel) and system.group(1).startswith(WINDOW_MODULES):
                        faults.append("%s:%d: %s is a window header in window-free code" % (rel, number, system.group(1)))
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target.endswith(".moc"):
                        continue
                    where = "%s:%d: %s" % (rel, number, target)
                    if not os.path.isfile(os.path.join(root, target)):
                        faults.append(where + " is not a path from the repository root")
                        continue
                    if target.startswith("sealkit/") and not rel.startswith(OWN_STYLE):
                        faults.append(where + " reaches into the separate library")
                        continue
                    if window_free(rel) and target.startswith(WINDOW_FILES):
                        faults.append(where + " is a window file included by window-free code")
                        continue
                    other = layer_of(target)
                    if own is not None and other is not None and other > own:
                        faults.append("%s includes from layer '%s' above '%s'" % (where, LAYERS[other], LAYERS[own]))
    return faults


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = check(root)
    for f in faults:
        print(f)
    print("%d include fault(s)" % len(faults))
    sys.exit(1 if faults else 0)
