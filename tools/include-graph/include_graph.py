#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include graph of src/ by folder, and the edges that run up.

Usage: include_graph.py [--src DIR] [--check] [--dot]

Each folder of src/ has a layer; a folder may include its own headers and
those of folders in lower layers.  Backends of the platform layer sit above
its common core and never include each other.  --check exits 1 when an edge
runs up or sideways; --dot prints the graph for Graphviz.
"""
import os
import re
import sys

# Lowest first.  Folders on one line share a layer and may not include each
# other.
LAYERS = [
    ["platform"],
    ["platform/headless", "platform/sdl", "platform/win32"],
    ["console"],
    ["wave"],
    ["diphone", "mbrola"],
    ["speech"],
    ["review"],
    ["editor"],
    ["tts"],
    ["voices", "braille"],
    ["voices/win32"],
    ["tutor"],
]
# Nothing above the platform layer names a backend (the Windows voices take
# the system's declarations from the core, platform/win32_api.h).
BACKENDS = {"platform/headless", "platform/sdl", "platform/win32"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(folder):
    for i, names in enumerate(LAYERS):
        if folder in names:
            return i
    return None


def folder_of(path, src):
    return os.path.dirname(os.path.relpath(path, src)).replace(os.sep, "/")


def edges(src):
    found = {}
    for root, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(root, name)
            here = folder_of(path, src)
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    there = os.path.dirname(m.group(1))
                    if there == here or not os.path.isdir(os.path.join(src, there)):
                        continue
                    found.setdefault((here, there), []).append(os.path.relpath(path, src))
    return found


def wrong(here, there):
    a, b = layer_of(here), layer_of(there)
    if a is None or b is None:
        return "folder without a layer"
    if there in BACKENDS and here not in BACKENDS:
        return "reaches a backend"
    if b > a:
        return "runs up"
    if b == a:
        return "runs sideways"
    return None


def main(argv):
    src = "src"
    check = "--check" in argv
    dot = "--dot" in argv
    if "--src" in argv:
        src = argv[argv.index("--src") + 1]
    if not os.path.isdir(src):
        print(f"include_graph: no folder {src}", file=sys.stderr)
        return 2
    graph = edges(src)
    bad = 0
    if dot:
        print("digraph includes {")
    for (here, there), files in sorted(graph.items()):
        why = wrong(here, there)
        if dot:
            style = ' [color=red]' if why else ""
            print(f'  "{here}" -> "{there}"{style};')
            continue
        mark = f"  <- {why}: {', '.join(sorted(set(files)))}" if why else ""
        print(f"{here} -> {there} ({len(files)}){mark}")
        bad += 1 if why else 0
    if dot:
        print("}")
    else:
        print(f"{len(graph)} edges, {bad} wrong")
    return 1 if check and bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
