#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The libraries stand in layers, each including only its own folder and those
below it:

    platform < foundation < engine < analysis < session < app

widgets/ holds widgets that know nothing of the program: it includes
platform/ and foundation/ only, and only app/ includes it. The command-line
tools (tools/, bench/count/) run without widgets: they include neither
widgets/ nor app/.

Usage: check_includes.py SOURCE_ROOT
Prints every include that runs up a layer and exits with 1 when there is one.
"""

import pathlib
import re
import sys

# For each folder, the folders it may include.
ALLOWED = {
    "platform": {"platform"},
    "foundation": {"platform", "foundation"},
    "engine": {"platform", "foundation", "engine"},
    "analysis": {"platform", "foundation", "engine", "analysis"},
    "session": {"platform", "foundation", "engine", "analysis", "session"},
    "widgets": {"platform", "foundation", "widgets"},
    "app": {"platform", "foundation", "engine", "analysis", "session", "widgets", "app"},
    "tools": {"platform", "foundation", "engine", "analysis", "session", "tools"},
    "bench/count": {"platform", "foundation", "engine", "analysis", "session"},
}
LAYERS = {"platform", "foundation", "engine", "analysis", "session", "widgets", "app", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".inc"}


def folder_of(root, path):
    rel = path.relative_to(root).as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if rel.startswith(folder + "/"):
            return folder
    return None


def violations(root):
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        folder = folder_of(root, path)
        if folder is None:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) in LAYERS and match.group(1) not in ALLOWED[folder]:
                found.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {match.group(1)}/: {line.strip()}")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1]).resolve()
    found = violations(root)
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) run up a layer")
        return 1
    print("every include stays in its own layer or below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
