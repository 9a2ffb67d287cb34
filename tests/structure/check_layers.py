#!/usr/bin/env python3
"""Fails when a file of the engine or the framework includes an area above its own.

Each of the two trees is a list of areas, bottom to top; a file may include its own area
and the areas below it, never one above it, and the engine never includes the framework.
An area is a folder of engine/src or src; a public engine header (engine/include/engine)
belongs to the area of its source file of the same name, or to the area the table below
names. A folder or a public header that belongs to no area is an error too, so a new one
takes its place in the order when it is added.

Usage: check_layers.py <source root>
"""
import os
import re
import sys

# The engine's areas, bottom to top: basic types, system services, media, the scene graph
# (node tree and scheduler), what runs on nodes (events ordered by the tree, actions that
# change nodes), what is drawn, then the application (Director, view), which owns the
# stage the node tree runs on.
ENGINE_AREAS = ["base", "platform", "runtime", "media", "audio", "scene", "events",
                "actions", "skeleton", "visuals", "app"]
# The framework's areas, bottom to top.
FRAMEWORK_AREAS = ["base", "util", "core", "bridge", "proto", "audio", "scene", "game",
                   "script", "launch", "capi"]
# Public engine headers with no source file of their own name, and their area.
ENGINE_HEADER_AREAS = {
    "Event.h": "events",
    "Touch.h": "base",
    "Export.h": "base",
    "Layer.h": "scene",
    "LayerColor.h": "visuals",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(folder):
    """Every .h, .cpp and .c file below a folder, as sorted paths."""
    found = []
    for directory, _, names in os.walk(folder):
        found += [os.path.join(directory, name) for name in names
                  if name.endswith((".h", ".cpp", ".c"))]
    return sorted(found)


def folder_area(path, base):
    """The first folder of a path below base, or None for a file directly in it."""
    parts = os.path.relpath(path, base).split(os.sep)
    return parts[0] if len(parts) > 1 else None


def engine_header_areas(root):
    """The area of every public engine header, by its path below engine/include."""
    sources = os.path.join(root, "engine", "src")
    stems = {}
    for path in source_files(sources):
        if path.endswith((".cpp", ".c")):
            stems.setdefault(os.path.splitext(os.path.basename(path))[0],
                             folder_area(path, sources))
    headers = os.path.join(root, "engine", "include")
    areas = {}
    for path in source_files(headers):
        name = os.path.relpath(path, headers)
        if name.startswith("engine/skeleton/"):
            areas[name] = "skeleton"
        else:
            base = os.path.basename(name)
            areas[name] = ENGINE_HEADER_AREAS.get(base, stems.get(os.path.splitext(base)[0]))
    return areas


class Checker:
    """Collects the faults of one source tree."""

    def __init__(self, root):
        self.root = root
        self.faults = []
        self.headers = engine_header_areas(root)

    def fault(self, path, text):
        self.faults.append(f"{os.path.relpath(path, self.root)}: {text}")

    def included_area(self, path, name, tree, tree_base):
        """The (tree, area) an include names, or None when it is in neither tree."""
        if name in self.headers:
            return "engine", self.headers[name]
        for candidate in (os.path.join(os.path.dirname(path), name),
                          os.path.join(tree_base, name)):
            if os.path.isfile(candidate):
                return tree, folder_area(os.path.normpath(candidate), tree_base)
        framework = os.path.join(self.root, "src")
        if tree == "engine" and os.path.isfile(os.path.join(framework, name)):
            return "framework", folder_area(os.path.join(framework, name), framework)
        return None

    def check_file(self, path, tree, area, areas, tree_base):
        with open(path, encoding="utf-8", errors="replace") as source:
            lines = source.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            found = self.included_area(path, match.group(1), tree, tree_base)
            if found is None:
                continue
            target_tree, target = found
            where = f"line {number} includes \"{match.group(1)}\""
            if tree == "engine" and target_tree == "framework":
                self.fault(path, f"{where}: the engine never includes the framework")
            elif target_tree != tree:
                continue
            elif target not in areas:
                self.fault(path, f"{where}, of no area in the layer list")
            elif areas.index(target) > areas.index(area):
                self.fault(path, f"{where}: {tree} area '{target}' is above '{area}'")

    def check_tree(self, tree, folder, areas, files):
        base = os.path.join(self.root, folder)
        for path, area in files:
            if area not in areas:
                self.fault(path, f"belongs to no {tree} area of the layer list")
                continue
            self.check_file(path, tree, area, areas, base)

    def run(self):
        engine_src = os.path.join(self.root, "engine", "src")
        engine_files = [(p, folder_area(p, engine_src)) for p in source_files(engine_src)]
        headers = os.path.join(self.root, "engine", "include")
        engine_files += [(p, self.headers[os.path.relpath(p, headers)])
                         for p in source_files(headers)]
        self.check_tree("engine", os.path.join("engine", "src"), ENGINE_AREAS, engine_files)
        framework = os.path.join(self.root, "src")
        framework_files = [(p, folder_area(p, framework)) for p in source_files(framework)]
        self.check_tree("framework", "src", FRAMEWORK_AREAS, framework_files)
        return self.faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = Checker(root).run()
    for text in faults:
        print(text)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
