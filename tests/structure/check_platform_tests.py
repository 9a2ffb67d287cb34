#!/usr/bin/env python3
"""Fails when a framework file outside the platform routes tests the target platform.

Every platform difference of the framework lies behind the route: the route files
(src/bridge/*Route.cpp, the table of platforms included) pick the route and the traits of
the platform, and every other file asks those traits. A platform test is a call of
engine::Platform::isAndroid() and its kind, getTargetPlatform(), or a named
engine::TargetPlatform value; setting the platform (setTargetPlatform) is no test.

Usage: check_platform_tests.py <source root>
"""
import os
import re
import sys

TEST = re.compile(r"Platform::is[A-Z]\w*\s*\(|getTargetPlatform\s*\(|TargetPlatform::[A-Z]\w*")
SETTING = re.compile(r"setTargetPlatform\s*\(")
ROUTE_FILE = re.compile(r"^src/bridge/\w*Route\.cpp$")


def faults(root):
    """The platform tests outside the route files, as "path:line: text" lines."""
    found = []
    framework = os.path.join(root, "src")
    for directory, _, names in os.walk(framework):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root)
            if ROUTE_FILE.match(relative):
                continue
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    code = line.split("//", 1)[0]
                    if TEST.search(code) and not SETTING.search(code):
                        found.append(f"{relative}:{number}: {line.strip()}")
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = faults(root)
    for text in found:
        print(text)
    if found:
        print(f"{len(found)} platform test(s) outside the routes: give the route a trait or "
              "an operation instead (src/bridge/internal/PlatformTraits.h)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
