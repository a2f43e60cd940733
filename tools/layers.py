#!/usr/bin/env python3
"""The program's folders are its layers: prints the layer map and fails when
an include of the C++ tree points up or sideways, when the includes make a
circle, between folders or between the files of one folder of the program,
or when a service header of the platform lacks its file in either backend.

usage: tools/layers.py [SOURCE_DIR]
"""

import sys
from pathlib import Path, PurePosixPath

# The program, from the top down: a folder includes its own files and those
# of the rows below its own, never a row above nor a folder beside it.
PROGRAM = [
    ("upgrade",),
    ("install",),
    ("params", "screen"),
    ("runtime",),
    ("core", "platform"),
]
# The backends fill the platform's headers for the two builds; they stand on
# the platform and core and on nothing of the program above them.
BACKENDS = {"platform/dos": ("platform", "core"), "platform/sim": ("platform", "core")}
# What uses the program from outside: it may include anything, and nothing
# of the program or the backends includes it.
USERS = ("tools", "tests", "fuzz", "bench")

# The platform's headers that declare no service, only what both backends
# share; every other platform/X.h has platform/dos/X.cpp and platform/sim/X.cpp.
SEAM_TYPES = ("dos_error.h",)

ROLES = {
    "upgrade": "the step list: start-up, the run, the locations, the release",
    "install": "command lines, the install steps, the hand-off",
    "params": "the text file layer and the parameter operations",
    "screen": "the graphics screen, printed lines, the fade",
    "runtime": "action check, stops and close-down, keyboard watch, handlers, memory",
    "core": "texts, messages, code places, the failure stop's declaration",
    "platform": "the seam: one header per DOS or BIOS service",
    "platform/dos": "the real backend: INT 21h, BIOS, ports, start-up, loader",
    "platform/sim": "the simulated PC behind the same headers",
}


def folder_of(path):
    """The layer a file of the tree belongs to, or None outside them."""
    parts = PurePosixPath(path).parts
    if len(parts) > 2 and parts[0] == "platform" and parts[1] in ("dos", "sim"):
        return "platform/" + parts[1]
    if len(parts) > 1 and parts[0] in USERS:
        return parts[0]
    if len(parts) > 1 and any(parts[0] in row for row in PROGRAM):
        return parts[0]
    return None


def rank(folder):
    for number, row in enumerate(PROGRAM):
        if folder in row:
            return number
    return None


def allowed(source, target):
    if source == target or source in USERS:
        return True
    if target in USERS:
        return False
    if source in BACKENDS:
        return target in BACKENDS[source]
    if target in BACKENDS:
        return False
    return rank(target) > rank(source)


def included(root, path):
    """The tree paths that `path` includes with quotes, resolved as the build
    resolves them: from the tree's top, else beside the including file."""
    names = []
    for line in (root / path).read_text(encoding="utf-8", errors="replace").splitlines():
        line = line.strip()
        if not line.startswith('#include "'):
            continue
        name = line.split('"')[1]
        beside = (PurePosixPath(path).parent / name).as_posix()
        if (root / name).is_file():
            names.append(name)
        elif (root / beside).is_file():
            names.append(beside)
    return names


def find_circle(edges):
    """One circle of the directed graph `edges` (node -> set of nodes), as a
    list of nodes, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        trail.append(node)
        for next_node in sorted(edges.get(node, ())):
            if state.get(next_node) == "open":
                return trail[trail.index(next_node) :] + [next_node]
            if next_node not in state:
                circle = visit(next_node, trail)
                if circle:
                    return circle
        trail.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            circle = visit(node, [])
            if circle:
                return circle
    return None


def module_of(path):
    """A header and its source file are one module: the path without its
    ending."""
    return path.rsplit(".", 1)[0]


def seam_faults(root):
    faults = []
    services = [
        header.stem
        for header in sorted((root / "platform").glob("*.h"))
        if header.name not in SEAM_TYPES
    ]
    for service in services:
        for backend in BACKENDS:
            if not (root / backend / (service + ".cpp")).is_file():
                faults.append(f"platform/{service}.h has no {backend}/{service}.cpp")
    print(
        f"the seam: platform/X.h, {', '.join(b + '/X.cpp' for b in BACKENDS)} for X in "
        + ", ".join(services)
    )
    return faults


def print_map():
    print("layers, from the top down (each includes only the rows below it):")
    for row in PROGRAM:
        for folder in row:
            print(f"  {folder + '/':<14} {ROLES[folder]}")
        if len(row) > 1:
            print(f"  {'':<14} ({' and '.join(row)} side by side: neither includes the other)")
    for backend, below in BACKENDS.items():
        print(f"  {backend + '/':<14} {ROLES[backend]}; includes {', '.join(below)}")
    print(f"  {', '.join(USERS)}: use the program from outside; nothing includes them")


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    files = sorted(
        path.relative_to(root).as_posix()
        for top in sorted({name.split("/")[0] for name in ROLES} | set(USERS))
        for path in (root / top).rglob("*")
        if path.suffix in (".cpp", ".h") and "node_modules" not in path.parts
    )
    print_map()
    faults = seam_faults(root)
    folder_edges = {}
    module_edges = {}
    for path in files:
        source = folder_of(path)
        if source is None:
            continue
        for target_path in included(root, path):
            target = folder_of(target_path)
            if target is None:
                continue
            if not allowed(source, target):
                faults.append(f"{path} includes {target_path}: {target}/ is not below {source}/")
            if source != target:
                folder_edges.setdefault(source, set()).add(target)
            elif rank(source) is not None and module_of(path) != module_of(target_path):
                module_edges.setdefault(module_of(path), set()).add(module_of(target_path))
    for edges in (folder_edges, module_edges):
        circle = find_circle(edges)
        if circle:
            faults.append("the includes make a circle: " + " -> ".join(circle))
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        return 1
    print("every include points down; no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
