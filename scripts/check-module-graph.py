#!/usr/bin/env python3
"""Checks that every file under src/ includes only headers of its own library or of a library
that its library links directly, that the libraries link one another without a cycle, and that
no core library links Qt.

The graph is CMake's own: the build writes module-graph.txt with each library's folder, sources
and link libraries (see src/CMakeLists.txt). A header belongs to the library that compiles the
source of the same name beside it; a header without one, to the one library of its folder.
Files of libraries that this configuration does not build are not checked.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_graph(path):
    libraries = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        name, key, value = line.split("\t", 2)
        entry = libraries.setdefault(name, {"links": [], "sources": [], "dir": "", "core": False})
        if key == "dir":
            entry["dir"] = value
        elif key == "core":
            entry["core"] = value == "1"
        else:
            # Links made from another folder carry a "::@(...)" mark; it is not part of the name.
            entry[key] = [re.sub(r"::@.*$", "", item) for item in value.split(";") if item]
    return libraries


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check-module-graph.py <build>/module-graph.txt <source>/src")
    libraries = read_graph(sys.argv[1])
    src = pathlib.Path(sys.argv[2]).resolve()
    problems = []

    # Which library each file belongs to: by its compiled source, then by its folder.
    owner = {}  # "folder/Stem" or "embedded/Symbol" -> library
    folder_libraries = {}
    for name, entry in libraries.items():
        folder = pathlib.Path(entry["dir"]).resolve()
        for source in entry["sources"]:
            path = pathlib.Path(source)
            if not path.is_absolute():
                path = folder / path
            if path.parent.name == "embedded":
                owner["embedded/" + path.stem] = name
            elif path.parent.parent == src:
                owner[path.parent.name + "/" + path.stem] = name
                if path.parent == folder and name not in folder_libraries.get(folder.name, []):
                    folder_libraries.setdefault(folder.name, []).append(name)

    def library_of(relative):
        stem = str(pathlib.PurePosixPath(relative).with_suffix(""))
        if stem in owner:
            return owner[stem]
        if (src / (stem + ".cpp")).exists():
            return None  # its source is not built in this configuration
        candidates = folder_libraries.get(stem.split("/")[0], [])
        return candidates[0] if len(candidates) == 1 else None

    for path in sorted(src.glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src).as_posix()
        mine = library_of(relative)
        if mine is None:
            continue  # a folder not built in this configuration
        allowed = {mine, *libraries[mine]["links"]}
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if "/" not in included:
                continue  # generated window definitions (ui_*.h) and the like
            theirs = library_of(included)
            if theirs is None:
                if (src / included).exists():
                    problems.append(f"{relative}: includes {included}, of a library not built here")
                continue
            if theirs not in allowed:
                problems.append(f"{relative} ({mine}): includes {included} of {theirs}, "
                                f"which {mine} does not link")

    # No cycle: a library that reaches itself through its links has one above it.
    def reaches(start, target, seen):
        for link in libraries[start]["links"]:
            if link == target:
                return True
            if link in libraries and link not in seen:
                seen.add(link)
                if reaches(link, target, seen):
                    return True
        return False

    for name, entry in libraries.items():
        if reaches(name, name, set()):
            problems.append(f"{name}: links a library that links it back")
        if entry["core"]:
            stack, seen = list(entry["links"]), set()
            while stack:
                link = stack.pop()
                if link.startswith("Qt"):
                    problems.append(f"{name}: a core library, reaches Qt through {link}")
                elif link in libraries and link not in seen:
                    seen.add(link)
                    stack.extend(libraries[link]["links"])

    for problem in problems:
        print(problem)
    print(f"{len(libraries)} libraries checked, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
