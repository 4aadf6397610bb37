#!/usr/bin/env python3
"""The layer check: every source file lives in a room, and a room uses only
itself and the rooms below it. The table of rooms below is the one place that
names them, from the ground up: one line, one level; rooms on one line are
siblings and never use each other.

    check-layers.py                     the sources and the link declarations
    check-layers.py --libraries BUILD   the built room libraries in BUILD

The source check reads every source file under the rooms, in git or not (not
the build folders nor what git ignores), and every include in it, quoted or
in angle brackets, found by a room's path, by a relative one, through an
include folder a CMakeLists file gives or through a symbolic link: an
include runs only to the file's own room or a room below, and only to a room
whose library the file's library links (directly, or through a PUBLIC link
of a library it links). An include by a macro is refused. It reads the link
declarations of the CMakeLists files (vedarud_add_library's PUBLIC_LIBS and
PRIVATE_LIBS, target_link_libraries): a room's target links only libraries
of its own room and the rooms below it.

The library check runs after the build: it reads the symbols of every room's
static library with nm. A symbol that a room's library leaves undefined and
that some room's library defines must be defined in the same room or a room
below (an extern declaration reaching up is caught here). Symbols no room
defines (Qt, the C and C++ libraries, SQLite, libpq) lie outside the check.

.ci/run runs the source check before the build; scripts/test.sh runs the
library check after its build; tests/scripts runs both against made-up
trees and against this tree.
"""

import argparse
import os
import posixpath
import re
import subprocess
import sys

ROOMS = [
    # components/: the platform replacements, in three steps of their own.
    ["components/base"],  # exact numbers, the program folder
    ["components/db", "components/ui"],  # database access layer; UI services
    ["components/grid", "components/report", "components/approvers"],  # grid, report engine, approver specs
    ["database"],  # schema and procedures
    ["services"],  # what every subsystem uses; draws no window
    ["widgets"],  # shared window parts
    ["basedata", "maintenance"],
    ["documents"],  # with the pending-work inbox
    ["reports"],
    ["assets"],  # with the asset main window
    ["shell"],  # start-up, sign-in, the warehouse main window, the home panel
    ["app"],  # the program's entry and the creation tool
]

# Folders above every room: they may include from any of them, and nothing
# includes from them or links to their targets.
TOP = ["tests", "bench"]

# Build support that belongs to no room.
OUTSIDE_ALLOWED = {"cmake/pch.cpp"}

SOURCE = re.compile(r".*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp|tcc)$")
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*(?:"([^"]+)"|<([^>]+)>|(\S))')

LEVEL = {room: level for level, rooms in enumerate(ROOMS) for room in rooms}
# The longest path first: a file of components/db/ belongs to that room.
ROOM_PATHS = sorted(LEVEL, key=len, reverse=True)


def room_of(path):
    """The room (or top folder) of a path relative to the root, or None."""
    for room in ROOM_PATHS:
        if path == room or path.startswith(room + "/"):
            return room
    first = path.split("/", 1)[0]
    return first if first in TOP else None


def describe(room):
    if room in TOP:
        return room + "/ (tests and benchmarks)"
    return "%s/ (level %d)" % (room, LEVEL[room] + 1)


def below(lower, upper):
    """Whether room lower may be used by room upper."""
    return lower == upper or LEVEL[lower] < LEVEL[upper]


def relation(target, room):
    return "beside" if LEVEL[target] == LEVEL[room] else "above"


# --- the files of the tree ---------------------------------------------------

def ignored_by_git(root):
    """The paths git ignores under root (folders end in "/"), or nothing
    outside a git work tree."""
    try:
        out = subprocess.run(
            ["git", "-C", root, "ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "-z"],
            capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return set()
    return {p for p in out.split("\0") if p}


def tree_files(root):
    """Every file under root, tracked or not, without the build folders, the
    hidden folders and what git ignores."""
    ignored = ignored_by_git(root)
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".")
                         and not (rel == "" and d.startswith("build"))
                         and rel + d + "/" not in ignored)
        for name in sorted(files):
            if rel + name not in ignored:
                yield rel + name


# --- the link declarations ---------------------------------------------------

def cmake_commands(text):
    """(command, arguments, line) of every command of a CMake file."""
    commands = []
    i, n, line = 0, len(text), 1
    name = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
    while i < n:
        c = text[i]
        if c == "#":
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "\n":
            line += 1
            i += 1
            continue
        m = name.match(text, i)
        if not m:
            i += 1
            continue
        j = m.end()
        while j < n and text[j] in " \t":
            j += 1
        if j >= n or text[j] != "(":
            i = m.end()
            continue
        start_line = line
        args, word, depth, quoted, has_word = [], "", 0, False, False
        j += 1
        while j < n:
            c = text[j]
            if c == "\n":
                line += 1
            if quoted:
                if c == "\\" and j + 1 < n:
                    word += text[j + 1]
                    j += 2
                    continue
                if c == '"':
                    quoted = False
                else:
                    word += c
            elif c == '"':
                quoted, has_word = True, True
            elif c == "#":
                while j < n and text[j] != "\n":
                    j += 1
                continue
            elif c == "(":
                depth += 1
                word += c
            elif c == ")":
                if depth == 0:
                    break
                depth -= 1
                word += c
            elif c.isspace():
                if word or has_word:
                    args.append(word)
                word, has_word = "", False
            else:
                word += c
            j += 1
        if word or has_word:
            args.append(word)
        commands.append((m.group(0).lower(), args, start_line))
        i = j + 1
    return commands


class Target:
    def __init__(self, name, kind, folder, where):
        self.name = name
        self.kind = kind  # "library" or "executable"
        self.folder = folder  # of the CMakeLists.txt that declares it
        self.room = room_of(folder) if folder else None
        self.where = where
        self.sources = set()
        self.globbed = False  # takes the files of its folder (a file(GLOB))
        self.links = []  # (name, scope, where)
        self.include_dirs = []  # (folder relative to the root, scope) besides the root


def source_path(folder, item):
    """A path of a CMakeLists file's folder relative to the root, or None for
    one that names a variable (a glob, the build folder)."""
    for root in ("${PROJECT_SOURCE_DIR}", "${CMAKE_SOURCE_DIR}"):
        if item.startswith(root):
            item, folder = "." + item[len(root):], ""
    item = item.replace("${CMAKE_CURRENT_SOURCE_DIR}", ".")
    if "$" in item:
        return None
    return posixpath.normpath(posixpath.join(folder, item))


def add_sources(target, folder, items):
    for item in items:
        path = source_path(folder, item)
        if path is None:
            target.globbed = True
        else:
            target.sources.add(path)


LINK_SCOPES = {"PUBLIC": "PUBLIC", "PRIVATE": "PRIVATE", "INTERFACE": "INTERFACE",
               "LINK_PUBLIC": "PUBLIC", "LINK_PRIVATE": "PRIVATE", "LINK_INTERFACE_LIBRARIES": "INTERFACE"}
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL"}


def sections(items, keywords):
    """(keyword, item) for the arguments of one of our functions, read as
    cmake_parse_arguments reads them."""
    section = None
    for item in items:
        if item in keywords:
            section = item
        elif section:
            yield section, item


def read_targets(root, files):
    """The targets declared by the CMakeLists files of the tree, by name."""
    targets, links, include_dirs = {}, [], []
    for path in files:
        if posixpath.basename(path) != "CMakeLists.txt":
            continue
        folder = posixpath.dirname(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            commands = cmake_commands(f.read())
        for command, args, line in commands:
            if not args:
                continue
            where = "%s:%d" % (path, line)
            name, rest = args[0], args[1:]
            if command in ("vedarud_add_library", "vedarud_add_test"):
                kind = "library" if command == "vedarud_add_library" else "executable"
                target = targets[name] = Target(name, kind, folder, where)
                for section, item in sections(rest, ("SOURCES", "PUBLIC_LIBS", "PRIVATE_LIBS", "LIBS", "SERIAL")):
                    if section == "SOURCES":
                        add_sources(target, folder, [item])
                    elif section != "SERIAL":
                        links.append((name, item, "PUBLIC" if section == "PUBLIC_LIBS" else "PRIVATE", where))
            elif command in ("add_library", "add_executable"):
                if rest and rest[0] in ("IMPORTED", "ALIAS"):
                    continue
                kind = "library" if command == "add_library" else "executable"
                target = targets[name] = Target(name, kind, folder, where)
                add_sources(target, folder, [a for a in rest if a not in LIBRARY_KINDS
                                             and a not in ("WIN32", "MACOSX_BUNDLE")])
            elif command == "target_sources":
                if name in targets:
                    add_sources(targets[name], folder,
                                [a for a in rest if a not in ("PUBLIC", "PRIVATE", "INTERFACE")])
            elif command in ("target_include_directories", "include_directories"):
                scope = "PUBLIC" if command == "target_include_directories" else "PRIVATE"
                for item in (rest if command == "target_include_directories" else args):
                    if item in LINK_SCOPES:
                        scope = LINK_SCOPES[item]
                    elif item not in ("SYSTEM", "BEFORE", "AFTER"):
                        directory = source_path(folder, item)
                        if directory is not None and directory != ".":
                            include_dirs.append((name if command == "target_include_directories" else None,
                                                 path, directory, scope))
            elif command == "target_link_libraries":
                scope = "PUBLIC"
                for item in rest:
                    if item in LINK_SCOPES:
                        scope = LINK_SCOPES[item]
                    elif item not in ("debug", "optimized", "general"):
                        links.append((name, item, scope, where))
    for name, item, scope, where in links:
        if name in targets and not item.startswith("$"):
            targets[name].links.append((item, scope, where))
    for name, path, directory, scope in include_dirs:
        # include_directories() gives the folder to every target of its file.
        for target in ([targets[name]] if name in targets else [] if name else
                       [t for t in targets.values() if t.where.split(":")[0] == path]):
            target.include_dirs.append((directory, scope))
    return targets


def linked(targets, target):
    """The targets a target's own code may use: what it links, and what those
    link PUBLIC, on and on."""
    seen = set()
    stack = [name for name, scope, _ in target.links if scope != "INTERFACE"]
    while stack:
        name = stack.pop()
        if name in seen or name not in targets:
            continue
        seen.add(name)
        stack.extend(n for n, scope, _ in targets[name].links if scope != "PRIVATE")
    return seen


def owners(targets, path):
    """The targets that compile a file: those that name it, else those of the
    nearest folder of its room that declares any (the ones that take their
    folder's files first, then the libraries: a header no target names is
    compiled with the library beside it)."""
    named = [t for t in targets.values() if path in t.sources]
    if named:
        return named
    room = room_of(path)
    folder = posixpath.dirname(path)
    while room and (folder == room or folder.startswith(room + "/")):
        here = [t for t in targets.values() if t.folder == folder]
        for choice in ([t for t in here if t.globbed], [t for t in here if t.kind == "library"], here):
            if choice:
                return choice
        folder = posixpath.dirname(folder)
    return []


def check_links(targets):
    faults = []
    for target in sorted(targets.values(), key=lambda t: t.where):
        room = target.room
        if room is None or room in TOP:
            continue
        for name, scope, where in target.links:
            other = targets.get(name)
            if other is None:
                continue  # Qt, SQLite, libpq and the other outside libraries
            there = other.room
            if there is None:
                faults.append("%s: %s of %s links %s, which lies outside the rooms" %
                              (where, target.name, describe(room), name))
            elif there in TOP:
                faults.append("%s: %s of %s links %s from %s" %
                              (where, target.name, describe(room), name, describe(there)))
            elif not below(there, room):
                faults.append("%s: %s of %s links %s from %s, %s it" %
                              (where, target.name, describe(room), name, describe(there), relation(there, room)))
    return faults


# --- the includes ------------------------------------------------------------

def search_path(targets, compiled_by):
    """The folders besides the root where the targets that compile a file
    look for includes: their own, and those their links hand on."""
    folders = []
    for target in compiled_by:
        folders += [d for d, _ in target.include_dirs]
        for name in linked(targets, target):
            folders += [d for d, scope in targets[name].include_dirs if scope != "PRIVATE"]
    return list(dict.fromkeys(folders))


def resolve(root, path, name, quoted, folders=()):
    """The path (relative to root) an include names: beside the including
    file for the quoted form, else from the root, which every target has on
    its include path, else from the target's own include folders. A link
    (symbolic) counts where it points. None when the name is not a file of
    ours."""
    candidates = []
    if quoted:
        candidates.append(posixpath.normpath(posixpath.join(posixpath.dirname(path), name)))
    candidates.append(posixpath.normpath(name))
    candidates += [posixpath.normpath(posixpath.join(folder, name)) for folder in folders]
    for candidate in candidates:
        if not candidate.startswith("../") and os.path.isfile(os.path.join(root, candidate)):
            real = os.path.relpath(os.path.realpath(os.path.join(root, candidate)), os.path.realpath(root))
            real = real.replace(os.sep, "/")
            return candidate if real.startswith("../") else real
    # Not there (made in the build folder, or not written yet): a name that
    # starts with a room's path still belongs to that room.
    candidate = posixpath.normpath(name)
    return candidate if room_of(candidate) else None


def check_includes(root, files, targets):
    faults = []
    library_rooms = {t.room for t in targets.values() if t.kind == "library"}
    for path in files:
        if not SOURCE.match(path):
            continue
        room = room_of(path)
        if room is None:
            if path not in OUTSIDE_ALLOWED:
                faults.append("%s: a source file outside the rooms" % path)
            continue
        if room in TOP:
            continue
        compiled_by = owners(targets, path)
        folders = search_path(targets, compiled_by)
        reach = {name: {targets[n].room for n in linked(targets, t)} for name, t in
                 ((t.name, t) for t in compiled_by)}
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                if m.group(3):
                    faults.append("%s:%d: an include by a macro, which the check cannot follow: "
                                  "name the file" % (path, number))
                    continue
                quoted = m.group(1) is not None
                name = m.group(1) if quoted else m.group(2)
                included = resolve(root, path, name, quoted, folders)
                if included is None:
                    continue  # a system or library header
                there = room_of(included)
                at = "%s:%d: includes %s" % (path, number, name)
                if name != included:
                    at += " (%s)" % included
                if there is None:
                    faults.append("%s, which lies outside the rooms" % at)
                elif there in TOP:
                    faults.append("%s from %s" % (at, describe(there)))
                elif not below(there, room):
                    faults.append("%s from %s, %s %s" % (at, describe(there), relation(there, room), describe(room)))
                elif there != room and there in library_rooms:
                    for target in compiled_by:
                        if there not in reach[target.name]:
                            faults.append("%s from %s, but %s does not link a library of %s/ "
                                          "(directly or through a PUBLIC link)" %
                                          (at, describe(there), target.name, there))
    return faults


# --- the built libraries -----------------------------------------------------

STRONG = set("ABCDGIRSTiu")  # defined, not weak (W, V) nor undefined (U, w, v)
DEFINED = STRONG | set("WV")


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names) + "\n",
                             capture_output=True, text=True, check=True).stdout.split("\n")
        return dict(zip(names, out))
    except (OSError, subprocess.CalledProcessError):
        return {n: n for n in names}


def named_in(root, files, room, symbol):
    """Where a room's sources name a symbol (an extern declaration first)."""
    word = re.sub(r"\(.*", "", symbol)
    word = re.sub(r"<.*>", "", word).split("::")[-1].strip()
    if not re.fullmatch(r"\w+", word):
        return None
    pattern = re.compile(r"\b%s\b" % re.escape(word))
    first = None
    for path in files:
        if room_of(path) != room or not SOURCE.match(path):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if pattern.search(line):
                    if "extern" in line:
                        return "%s:%d" % (path, number)
                    first = first or "%s:%d" % (path, number)
    return first


def check_libraries(root, build, files, targets):
    faults = []
    archives = []  # (room, archive path shown)
    for target in sorted(targets.values(), key=lambda t: t.name):
        if target.kind != "library" or target.room is None or target.room in TOP:
            continue
        archive = os.path.join(build, target.folder, "lib%s.a" % target.name)
        if not os.path.isfile(archive):
            faults.append("%s: %s of %s is not built (run the check after the build)" %
                          (archive, target.name, describe(target.room)))
            continue
        archives.append((target.room, archive))
    defined = {}  # symbol -> {room: archive}, strong definitions
    weak_or_strong = {}  # symbol -> rooms
    undefined = []  # (room, archive, member, symbol)
    line_form = re.compile(r"^(.*)\[(.*)\]: (\S+) (\S)")
    room_of_archive = {archive: room for room, archive in archives}
    # One nm for every library: it loads the linkers' plug-ins each time it
    # starts.
    out = subprocess.run(["nm", "-A", "-g", "-P"] + [a for _, a in archives], capture_output=True, text=True)
    if out.returncode != 0:
        faults.append("nm cannot read the room libraries: %s" % out.stderr.strip())
    for line in out.stdout.splitlines() if archives else []:
        m = line_form.match(line)
        if not m or m.group(1) not in room_of_archive:
            continue
        room, archive = room_of_archive[m.group(1)], m.group(1)
        member, symbol, kind = m.group(2), m.group(3), m.group(4)
        if kind in DEFINED:
            weak_or_strong.setdefault(symbol, set()).add(room)
            if kind in STRONG:
                defined.setdefault(symbol, {}).setdefault(room, archive)
        elif kind in "Uwv":
            undefined.append((room, archive, member, symbol))
    reaching = []
    seen = set()
    for room, archive, member, symbol in undefined:
        if symbol not in defined or (room, symbol) in seen:
            continue  # no room defines it: Qt, the C and C++ libraries, SQLite, libpq
        if any(below(there, room) for there in weak_or_strong[symbol]):
            continue
        seen.add((room, symbol))
        reaching.append((room, archive, member, symbol))
    names = demangle(sorted({r[3] for r in reaching}))
    for room, archive, member, symbol in reaching:
        shown = names.get(symbol, symbol)
        owner = sorted(defined[symbol].items(), key=lambda item: LEVEL[item[0]])[0]
        text = "%s(%s): %s uses %s, which %s defines (%s), %s it" % (
            archive, member, describe(room), shown, describe(owner[0]), owner[1], relation(owner[0], room))
        where = named_in(root, files, room, shown)
        if where:
            text += "; named in %s" % where
        faults.append(text)
    return faults, len(archives)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (default: the one this script lies in)")
    parser.add_argument("--libraries", metavar="BUILD",
                        help="check the room libraries built in BUILD instead of the sources")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    files = list(tree_files(root))
    targets = read_targets(root, files)
    if args.libraries:
        faults, count = check_libraries(root, os.path.abspath(args.libraries), files, targets)
        if faults:
            print("The layer check of the libraries failed: a room's library uses only symbols "
                  "of its own room and the rooms below it.")
            print("\n".join(faults))
            return 1
        print("The layer check of the libraries passed: %d room libraries, no symbol reaches upward or sideways."
              % count)
        return 0
    faults = check_links(targets) + check_includes(root, files, targets)
    if faults:
        print("The layer check failed: a room includes and links only itself and the rooms below it.")
        print("\n".join(faults))
        return 1
    print("The layer check passed: %d rooms, no include or link runs upward or sideways, "
          "and every include is of a room the library links." % len(LEVEL))
    return 0


if __name__ == "__main__":
    sys.exit(main())
