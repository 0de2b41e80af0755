#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The libraries stand in layers, each including only its own folder and those
below it:

    platform < foundation < engine < analysis < session < app

widgets/ holds widgets that know nothing of the program: it includes
platform/ and foundation/ only, and only app/ includes it. The command-line
tools (tools/, bench/count/) run without widgets: they include neither
widgets/ nor app/.

Inside app/, the folders stand in layers too, each including only its own
folder and those below it (app/main.cpp, above them all, includes any):

    common < output < charts < cluster < multivariate < heatmap
           < language < editor < dictionary < pages < mainwindow

Every include counts, whatever its form: "folder/X.h" and <folder/X.h> from
the source root, "X.h" and "../folder/X.h" from the including file's folder
first. An include that names no file of the tree (the system's, Qt's) is
left alone. An include between two folders of app/ fails as well when one of
them is missing from the order.

Usage: check_includes.py SOURCE_ROOT
Prints every include that runs up a layer and exits with 1 when there is one.
"""

import os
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
    "bench/count": {"platform", "foundation", "engine", "analysis", "session", "bench/count"},
}
# The folders of app/, top down.
APP_ORDER = ["mainwindow", "pages", "dictionary", "editor", "language", "heatmap", "multivariate", "cluster",
             "charts", "output", "common"]
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".inc"}


def folder_of(root, path):
    rel = path.relative_to(root).as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if rel.startswith(folder + "/"):
            return folder
    return None


def app_folder_of(root, path):
    """The folder of app/ that holds path; None for a file of app/ itself."""
    parts = path.relative_to(root).parts
    return parts[1] if len(parts) > 2 and parts[0] == "app" else None


def resolve(root, including, quoted, name):
    """The file of the tree an include names, or None when it names none.

    A quoted name is looked up beside the including file first, then (like a
    name in angle brackets) from the source root."""
    bases = [including.parent, root] if quoted else [root]
    for base in bases:
        target = pathlib.Path(os.path.normpath(base / name))
        if target.is_file() and target.is_relative_to(root):
            return target
    return None


def upward(root, path, folder, target):
    """Why including target from path runs up a layer, or None."""
    target_folder = folder_of(root, target)
    if target_folder is None:
        return None
    if target_folder not in ALLOWED[folder]:
        return f"{folder}/ includes {target_folder}/"
    if folder != "app" or target_folder != "app":
        return None
    source_app, target_app = app_folder_of(root, path), app_folder_of(root, target)
    if source_app is None or target_app is None or source_app == target_app:
        return None
    for unplaced in (source_app, target_app):
        if unplaced not in APP_ORDER:
            return f"app/{unplaced}/ has no place in the order of app/'s folders"
    if APP_ORDER.index(target_app) < APP_ORDER.index(source_app):
        return f"app/{source_app}/ includes app/{target_app}/"
    return None


def violations(root):
    found = []
    sources = {path for folder in ALLOWED for path in (root / folder).rglob("*")}
    for path in sorted(sources):
        if path.suffix not in SUFFIXES or not path.is_file():
            continue
        folder = folder_of(root, path)
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted = match.group(1) is not None
            target = resolve(root, path, quoted, match.group(1) if quoted else match.group(2))
            why = upward(root, path, folder, target) if target is not None else None
            if why:
                found.append(f"{path.relative_to(root)}:{number}: {why}: {line.strip()}")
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
