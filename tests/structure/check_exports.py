#!/usr/bin/env python3
"""Fails when libplaydock.so exports a symbol that no installed header declares.

The library is built with hidden visibility and exports what the installed headers mark
PLAYDOCK_API: the C functions of <playdock/playdock.h> and the classes and functions of
the game-facing C++ headers, plus the C++ runtime's throw hooks that record throw sites
(and, in a build without inlining, the standard library templates instantiated over
those types).
This lists the library's exported symbols and checks each against the installed header
tree: a C function must be declared in the C header; a C++ symbol's namespaces and classes
must be defined there and its function or variable named in the header that defines its
class (or, at namespace scope, in any installed header).

Usage: check_exports.py <libplaydock.so> <installed include folder>
"""
import os
import re
import subprocess
import sys

# The C++ runtime's entries that the library wraps to record throw sites.
RUNTIME_HOOKS = {"__cxa_throw", "__cxa_free_exception"}
# What the demangler puts before the entity a symbol belongs to.
PREFIXES = ("typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ",
            "construction vtable for ", "non-virtual thunk to ", "virtual thunk to ",
            "covariant return thunk to ", "guard variable for ", "TLS init function for ",
            "TLS wrapper function for ", "reference temporary #0 for ")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
DEFINITION = re.compile(r"^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct|union|enum(?: class)?)"
                        r"\s+(?:PLAYDOCK_API\s+)?([A-Za-z_]\w*)\b[^;]*$")
NAMESPACE = re.compile(r"^\s*namespace\s+([\w:]+)\s*\{")


def strip_comments(text):
    """The text without // and /* */ comments."""
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


class Headers:
    """What the installed headers declare."""

    def __init__(self, folder):
        self.c_functions = set()
        self.namespaces = set()
        self.class_files = {}
        self.words_of = {}
        self.all_words = set()
        for directory, _, names in os.walk(folder):
            for name in names:
                if name.endswith((".h", ".hpp")):
                    self.read(os.path.join(directory, name), folder)

    def read(self, path, folder):
        with open(path, encoding="utf-8", errors="replace") as source:
            text = strip_comments(source.read())
        words = set(IDENTIFIER.findall(text))
        self.words_of[path] = words
        if os.path.relpath(path, folder) == os.path.join("playdock", "playdock.h"):
            self.c_functions = set(re.findall(r"\b(playdock_\w+)\s*\(", text))
            return
        self.all_words |= words
        for line in text.splitlines():
            if match := DEFINITION.match(line):
                self.class_files.setdefault(match.group(1), set()).add(path)
            if match := NAMESPACE.match(line):
                self.namespaces.update(match.group(1).split("::"))


def cut_balanced(text, opening, closing):
    """The text with every balanced opening...closing span removed."""
    out, depth = [], 0
    for char in text:
        if char == opening:
            depth += 1
        elif char == closing and depth > 0:
            depth -= 1
        elif depth == 0:
            out.append(char)
    return "".join(out)


def entity_of(symbol):
    """The qualified name of what a demangled symbol belongs to, as a list of names."""
    name = symbol.split("@", 1)[0]
    for prefix in PREFIXES:
        if name.startswith(prefix):
            name = name[len(prefix):]
            break
    name = re.sub(r"\[abi:\w+\]", "", name)
    name = re.sub(r"operator\s*(\(\)|\[\]|[^\w\s(]+|\s\w[\w:<>* ]*?)(?=\()", "operator", name)
    name = cut_balanced(name, "<", ">")
    name = name.split("(", 1)[0].strip()
    # A function template's name comes after its return type.
    name = name.rsplit(" ", 1)[-1].lstrip("*&")
    return [part for part in name.split("::") if part]


def entity_fault(parts, headers):
    """Why a qualified name is not declared in an installed header; None when it is."""
    if len(parts) < 2 or parts[0] not in ("engine", "playdock"):
        return "not of the engine or the framework"
    last_class = None
    for part in parts[:-1]:
        if part in headers.class_files:
            last_class = part
        elif last_class is None and part in headers.namespaces:
            continue
        else:
            return f"'{part}' is no namespace or class of an installed header"
    member = parts[-1].lstrip("~")
    if member in headers.class_files and (last_class is None or member == last_class):
        return None
    if member == "operator":
        return None if last_class is not None else "an operator outside an installed class"
    if last_class is not None:
        files = headers.class_files[last_class]
        if any(member in headers.words_of[path] for path in files):
            return None
        return f"'{member}' is not declared with {last_class}"
    return None if member in headers.all_words else f"'{member}' is declared in no installed header"


def instantiation_fault(symbol, headers):
    """For a standard library template instantiated over our types (which a build without
    inlining exports with them): why one of those types is not declared in an installed
    header, or why the symbol is no such instantiation; None when it is one over installed
    types only."""
    ours = re.findall(r"\b(?:engine|playdock)::[\w:]*\w", symbol.split("@", 1)[0])
    if not ours:
        return "not of the engine or the framework"
    for name in ours:
        if (why := entity_fault(name.split("::"), headers)) is not None:
            return why
    return None


def fault_of(symbol, headers):
    """Why the symbol is not declared in an installed header; None when it is."""
    bare = symbol.split("@", 1)[0]
    if bare in RUNTIME_HOOKS:
        return None
    if bare.startswith("playdock_") and "::" not in bare:
        return None if bare in headers.c_functions else "a C function the C header lacks"
    parts = entity_of(symbol)
    if parts and parts[0] == "std":
        return instantiation_fault(symbol, headers)
    return entity_fault(parts, headers)


def exported_symbols(library):
    """The demangled names of the library's defined dynamic symbols (version names left out)."""
    listing = subprocess.run(["nm", "-D", "--defined-only", "-C", library], check=True,
                             capture_output=True, text=True).stdout
    fields = [line.split(" ", 2) for line in listing.splitlines() if line.count(" ") >= 2]
    return [name for _, kind, name in fields if kind != "A"]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    headers = Headers(sys.argv[2])
    symbols = exported_symbols(sys.argv[1])
    faults = [f"{symbol}: {why}" for symbol in symbols
              if (why := fault_of(symbol, headers)) is not None]
    for text in faults:
        print(text)
    print(f"{len(symbols)} exported symbols, {len(faults)} not declared in an installed header",
          file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
