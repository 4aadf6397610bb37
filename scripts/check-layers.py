#!/usr/bin/env python3
"""The layer check: every source file lives in a room, and a room uses only
itself and the rooms below it. The table of rooms below is the one place that
names them, from the ground up: one line, one level; rooms on one line are
siblings and never use each other.

    check-layers.py                     the sources and the link declarations
    check-layers.py --libraries BUILD   the built room libraries in BUILD

The source check reads every source file under the rooms, in git or not (not
the build folders nor what git ignores), every file a target names, and every
file of ours one of them includes, whatever its name (an .inl, a .def), on
and on. It reads their includes as the preprocessor does (lines joined by a
backslash, comments dropped, "%:" for "#", #import and the import of a header
unit), quoted or in angle brackets, found by a room's path, by a relative
one, through an include folder the CMake files give or through a symbolic
link: an include runs only to the file's own room or a room below, and only
to a room whose library the file's library links (directly, or through a
PUBLIC link of a library it links). The fault is told where the include is
written. An include by a macro is refused, and so is an include that no
include folder the check reads finds but that names a file of a room the
file may not use (an include folder given some other way).

It reads the CMake files (every CMakeLists.txt, and the .cmake files of the
rooms) as CMake would, as far as a file can be read on its own: variables a
file sets (a set() inside an if() or a loop may or may not run, so the
variable may hold either value), generator expressions unwrapped to every
name they can yield, aliases, link flags (-lname, libname.a). A room's
target links only libraries of its own room and the rooms below it, by
vedarud_add_library's PUBLIC_LIBS and PRIVATE_LIBS, target_link_libraries,
link_libraries() or the LINK_LIBRARIES properties. A link item the check
cannot read (a variable set in another file or computed, a generator
expression that computes a name) is refused, as is a forced include of a
file of ours (-include and its other spellings, a precompiled header): the
check reads only the includes a source writes. Variables CMake gives and the
tree never sets (CMAKE_DL_LIBS) and names such as Qt6::Widgets name no room.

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


def in_a_room(path):
    """Whether a file lies in a room, not in a top folder nor outside."""
    room = room_of(path)
    return room is not None and room not in TOP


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


# --- reading C and C++ files -------------------------------------------------

C_TOKEN = re.compile(r"""
    (?P<splice>\\\n)
  | (?P<newline>\n)
  | (?P<block>/\*.*?(?:\*/|\Z))
  | (?P<comment>//(?:\\\n|[^\n])*)
  | (?P<quote>["'])
  | (?P<code>[^\n/"'\\]+|[/\\])
""", re.S | re.X)
RAW_STRING = re.compile(r'"([^()\\\s]{0,16})\(.*?\)\1"', re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"?', re.S)
CHARACTER = re.compile(r"'(?:\\.|[^'\\\n])*'?", re.S)
WORD_BEFORE = re.compile(r"\w*$")
DIRECTIVE = re.compile(r"\s*(?:(?:#|%:)\s*(include_next|include|import)\b|(?:export\s+)?(import)(?=\s*[\"<]))\s*(.*)")
HEADER_NAME = re.compile(r'"([^"]+)"|<([^>]+)>')


def includes_of(text):
    """(line, name, quoted) of every include of a C or C++ text, read as the
    preprocessor reads it: lines joined by a backslash at their end, comments
    dropped (a "/*" inside a string opens none), "%:" for "#", #import and
    the import of a header unit. The name is None for an include by a
    macro."""
    found = []
    pieces, first, line = [], None, 1

    def directive():
        m = DIRECTIVE.match("".join(pieces))
        if not m or not m.group(3).strip():
            return
        name = HEADER_NAME.match(m.group(3))
        if name:
            found.append((first, name.group(1) or name.group(2), name.group(1) is not None))
        elif m.group(1):  # a #-directive that names no file: a macro
            found.append((first, None, None))

    i = 0
    while i < len(text):
        m = C_TOKEN.match(text, i)
        kind, token = m.lastgroup, m.group()
        if kind == "quote":
            word = WORD_BEFORE.search(text, max(0, i - 8), i).group()
            if token == "'" and word[:1].isdigit():
                m = None  # a digit separator: 1'000
            elif token == '"' and word in ("R", "LR", "uR", "UR", "u8R"):
                m = RAW_STRING.match(text, i) or STRING.match(text, i)
            else:
                m = (STRING if token == '"' else CHARACTER).match(text, i)
            if m:
                token = m.group()
        if kind == "newline":
            directive()
            pieces, first = [], None
        elif kind != "splice":
            if first is None and token.strip():
                first = line
            pieces.append(" " if kind in ("block", "comment") else token.replace("\\\n", ""))
        line += token.count("\n")
        i += len(token)
    directive()
    return found


# --- reading CMake files -----------------------------------------------------

CMAKE_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
BRACKET = re.compile(r"\[(=*)\[")


def cmake_commands(text):
    """(command, arguments, line) of every command of a CMake file, with
    quoted, unquoted and bracket arguments ([[...]], [=[...]=]) and line and
    bracket comments (#[[...]])."""
    newlines = [i for i, c in enumerate(text) if c == "\n"]

    def line_at(pos):
        lo, hi = 0, len(newlines)
        while lo < hi:
            mid = (lo + hi) // 2
            if newlines[mid] < pos:
                lo = mid + 1
            else:
                hi = mid
        return lo + 1

    def bracket_end(m):
        """Where the bracket opened by m closes, and past it."""
        close = text.find("]" + m.group(1) + "]", m.end())
        return (len(text), len(text)) if close < 0 else (close, close + len(m.group(1)) + 2)

    def skip_comment(i):
        m = BRACKET.match(text, i + 1)
        if m:
            return bracket_end(m)[1]
        end = text.find("\n", i)
        return len(text) if end < 0 else end

    commands = []
    i, n = 0, len(text)
    while i < n:
        if text[i] == "#":
            i = skip_comment(i)
            continue
        m = CMAKE_NAME.match(text, i)
        if not m:
            i += 1
            continue
        j = m.end()
        while j < n and text[j] in " \t":
            j += 1
        if j >= n or text[j] != "(":
            i = m.end()
            continue
        start = i
        args, word, depth, quoted, has_word = [], "", 0, False, False
        j += 1
        while j < n:
            c = text[j]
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
                j = skip_comment(j)
                continue
            elif c == "[" and not word and BRACKET.match(text, j):
                opened = BRACKET.match(text, j)
                close, j = bracket_end(opened)
                args.append(text[opened.end():close])
                continue
            elif c == "\\" and j + 1 < n:
                word += text[j:j + 2]
                j += 2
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
        commands.append((m.group(0).lower(), args, line_at(start)))
        i = j + 1
    return commands


class Unreadable(Exception):
    """A value the check cannot read from the file alone."""


class Unread(str):
    """A CMake argument, as written, whose value the check cannot read: a
    variable set in another file or computed."""


def split_list(text):
    """The items of a CMake list, keeping a ";" inside a generator
    expression."""
    return [item for item in split_top(text, ";") if item]


VARIABLE = re.compile(r"\$(ENV|CACHE)?\{([^${}]*)\}")
# Where a build folder's paths stand (outside the tree).
BUILD = "/<build>"
# Commands that read their arguments and set no variable; any other command
# may set a variable it names (string(), foreach(), get_target_property()).
READS_ONLY = {
    "if", "elseif", "else", "endif", "while", "endwhile", "endforeach", "endfunction", "endmacro", "endblock",
    "message", "add_library", "add_executable", "add_custom_command", "add_custom_target", "add_dependencies",
    "add_subdirectory", "add_test", "add_compile_options", "add_compile_definitions", "add_link_options",
    "include_directories", "link_directories", "link_libraries", "target_link_libraries",
    "target_include_directories", "target_compile_options", "target_compile_definitions",
    "target_compile_features", "target_link_options", "target_link_directories", "target_precompile_headers",
    "target_sources", "set_target_properties", "set_property", "set_source_files_properties",
    "set_directory_properties", "set_tests_properties", "install", "vedarud_add_library", "vedarud_add_test",
    "vedarud_target_defaults", "gtest_discover_tests", "enable_testing", "cmake_minimum_required",
    "return", "break", "continue"}
BLOCK_START = {"if", "foreach", "while", "function", "macro", "block"}
BLOCK_END = {"endif", "endforeach", "endwhile", "endfunction", "endmacro", "endblock"}


class Variables:
    """The variables of one CMake file, as far as the file itself sets them.
    A set() inside a block (if, foreach, function) may not run: after it the
    variable may hold its old value or the new one, so it holds both."""

    def __init__(self, root, folder, tree_sets):
        here = posixpath.join(root, folder) if folder else root
        self.given = {"PROJECT_SOURCE_DIR": root, "CMAKE_SOURCE_DIR": root,
                      "CMAKE_CURRENT_SOURCE_DIR": here, "CMAKE_CURRENT_LIST_DIR": here,
                      "PROJECT_BINARY_DIR": BUILD, "CMAKE_BINARY_DIR": BUILD,
                      "CMAKE_CURRENT_BINARY_DIR": posixpath.join(BUILD, folder)}
        self.tree_sets = tree_sets
        self.values = {}  # name -> list of items, or Unreadable
        self.depth = 0

    def get(self, name):
        value = self.values.get(name)
        if isinstance(value, Unreadable):
            raise value
        if value is not None:
            return value
        if name in self.given:
            return [self.given[name]]
        if name.startswith("CMAKE_") and name not in self.tree_sets:
            return []  # CMake's own (CMAKE_DL_LIBS): a system library, none of ours
        raise Unreadable(name)

    def expand(self, text):
        """The list items an argument stands for."""
        while True:
            m = VARIABLE.search(text)
            if not m:
                return split_list(text)
            if m.group(1):
                raise Unreadable(m.group())
            text = text[:m.start()] + ";".join(self.get(m.group(2))) + text[m.end():]

    def expand_leniently(self, text):
        """An argument with the variables it can read put in; the others
        stay as written."""
        while True:
            m = VARIABLE.search(text)
            if not m:
                return text.replace("\0", "$")
            try:
                value = ";".join(self.get(m.group(2))) if not m.group(1) else None
            except Unreadable:
                value = None
            text = text[:m.start()] + (m.group().replace("$", "\0") if value is None else value) + text[m.end():]

    def items(self, args):
        """(as written, item) for the items of arguments; an argument the
        check cannot read stays one Unread item."""
        out = []
        for arg in args:
            try:
                out += [(arg if "${" in arg else item, item) for item in self.expand(arg)]
            except Unreadable:
                out.append((arg, Unread(arg)))
        return out

    def assign(self, name, args, add=False):
        try:
            items = [item for arg in args for item in self.expand(arg)]
            if add or self.depth:
                items = self.get(name) + items
        except Unreadable as fault:
            items = fault
        self.values[name] = items

    def note(self, command, args):
        """What a command does to the variables."""
        if command == "set" and args:
            values = args[1:]
            for stop in ("CACHE", "PARENT_SCOPE"):
                values = values[:values.index(stop)] if stop in values else values
            self.assign(args[0], values)
        elif command == "unset" and args and not self.depth:
            self.values.pop(args[0], None)
        elif command == "option" and len(args) > 1:
            self.assign(args[0], args[2:3] or ["OFF"])
        elif command == "list" and len(args) > 1 and args[0] in ("APPEND", "PREPEND", "INSERT"):
            self.assign(args[1], args[3:] if args[0] == "INSERT" else args[2:], add=True)
        elif command not in READS_ONLY and command not in ("list", "unset"):
            for arg in args:
                if arg in self.values:
                    self.values[arg] = Unreadable(arg)


# Generator expressions: those that hand on their argument, those that give
# a value no target of ours can have (a truth value, a setting), the
# characters by name; any other one computes a text the check cannot read.
GENEX_PASSES = re.compile(r"BUILD_INTERFACE|BUILD_LOCAL_INTERFACE|INSTALL_INTERFACE|LINK_ONLY|COMPILE_ONLY|"
                          r"DEVICE_LINK|HOST_LINK|REMOVE_DUPLICATES|TARGET_NAME(_IF_EXISTS)?|TARGET_OBJECTS|"
                          r"TARGET_RUNTIME_DLLS|TARGET_\w*(FILE|DIR)\w*")
GENEX_TESTS = re.compile(r"AND|OR|NOT|BOOL|STREQUAL|EQUAL|IN_LIST|VERSION_\w+|TARGET_EXISTS|TARGET_POLICY|CONFIG|"
                         r"PLATFORM_ID|COMPILE_LANGUAGE|LINK_LANGUAGE|COMPILE_LANG_AND_ID|LINK_LANG_AND_ID|"
                         r"COMPILE_FEATURES|PATH_EQUAL|\w+_COMPILER_(ID|VERSION|FRONTEND_VARIANT)")
GENEX_CHARACTERS = {"ANGLE-R": ">", "COMMA": ",", "SEMICOLON": ";", "QUOTE": '"'}


def genex_end(text, start):
    """Where the generator expression starting at start closes, or -1."""
    depth, i = 0, start
    while i < len(text):
        if text.startswith("$<", i):
            depth += 1
            i += 2
            continue
        if text[i] == ">":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return -1


def split_top(text, separator, most=-1):
    """text split at a separator outside the generator expressions in it."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if text.startswith("$<", i):
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif c == separator and not depth and len(parts) != most:
            parts.append(text[start:i])
            start = i + 1
    return parts + [text[start:]]


def genex_strings(text, strict=True):
    """Every text a text with generator expressions can yield, each branch
    taken. Strict: one that computes a text raises Unreadable; else it
    yields its argument."""
    results, i = [""], 0
    while True:
        start = text.find("$<", i)
        end = genex_end(text, start) if start >= 0 else -1
        if end < 0:
            if start >= 0 and strict:
                raise Unreadable(text[start:])
            return [r + text[i:] for r in results]
        values = genex_values(text[start + 2:end], strict)
        results = [r + text[i:start] + v for r in results for v in values]
        i = end + 1


def genex_values(inner, strict):
    """The texts one generator expression (inner: what stands between "$<"
    and ">") can yield."""
    parts = split_top(inner, ":", 1)
    head, argument = parts[0], parts[1] if len(parts) > 1 else ""
    if "$<" in head or head in ("0", "1"):  # $<condition:text>
        return genex_strings(argument, strict) + [""]
    if head in GENEX_CHARACTERS:
        return [GENEX_CHARACTERS[head]]
    if GENEX_TESTS.fullmatch(head):
        return [""]
    if GENEX_PASSES.fullmatch(head):
        return genex_strings(argument, strict)
    parts = split_top(argument, ",")
    branches = {"IF": parts[1:], "LINK_LIBRARY": parts[1:], "LINK_GROUP": parts[1:], "FILTER": parts[:1]}.get(head)
    if branches is None:
        if strict:
            raise Unreadable("$<%s>" % inner)
        branches = [argument]
    return [v for branch in branches for v in genex_strings(branch, strict)]


LINK_SCOPES = {"PUBLIC": "PUBLIC", "PRIVATE": "PRIVATE", "INTERFACE": "INTERFACE",
               "LINK_PUBLIC": "PUBLIC", "LINK_PRIVATE": "PRIVATE", "LINK_INTERFACE_LIBRARIES": "INTERFACE"}
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL", "WIN32", "MACOSX_BUNDLE"}
# Target properties that link or give include folders, and their scope.
LINK_PROPERTIES = {"LINK_LIBRARIES": "PRIVATE", "INTERFACE_LINK_LIBRARIES": "INTERFACE",
                   "LINK_INTERFACE_LIBRARIES": "INTERFACE", "INTERFACE_LINK_LIBRARIES_DIRECT": "INTERFACE"}
INCLUDE_PROPERTIES = {"INCLUDE_DIRECTORIES": "PRIVATE", "INTERFACE_INCLUDE_DIRECTORIES": "INTERFACE"}
# A forced include: -include FILE, -includeFILE, --include FILE, --include=FILE
# (and -imacros, which reads a header's macros); the flags that hand the
# next one on to the compiler proper or the preprocessor.
FORCED_INCLUDE = re.compile(r"(-include|--include|-imacros|--imacros)(=?)(.*)")
HANDS_ON = {"-Xclang", "-Xpreprocessor", "-Xcompiler"}
LIBRARY_FILE = re.compile(r"lib(.+?)\.(a|so)(\.[0-9]+)*")


def forced_includes(flags):
    """The files that compiler flags force-include; None for a flag that
    names none."""
    i = 0
    while i < len(flags):
        m = FORCED_INCLUDE.fullmatch(flags[i])
        i += 1
        if not m:
            continue
        if m.group(3):
            if m.group(2) or (not m.group(1).startswith("--") and not m.group(3).startswith("-")):
                yield m.group(3)  # not --include-directory=, nor -include-pch
            continue
        while i < len(flags) and flags[i] in HANDS_ON:
            i += 1
        yield flags[i] if i < len(flags) else None
        i += 1


def library_name(item):
    """The target name a link item names: itself, or the library of a -l
    flag or of a library file."""
    item = item.strip()
    if item.startswith("-l"):
        return item[2:]
    m = LIBRARY_FILE.fullmatch(posixpath.basename(item))
    return m.group(1) if m else item


class Target:
    def __init__(self, name, kind, folder, where):
        self.name = name
        self.kind = kind  # "library" or "executable"
        self.folder = folder  # of the CMake file that declares it
        self.room = room_of(folder) if folder else None
        self.where = where
        self.sources = set()
        self.globbed = False  # takes the files of its folder (a file(GLOB))
        self.links = []  # (name, scope, where, as written)
        self.include_dirs = []  # (folder relative to the root, scope) besides the root


def sections(items, keywords):
    """(keyword, item) for the arguments of one of our functions, read as
    cmake_parse_arguments reads them."""
    section = None
    for written, item in items:
        if item in keywords:
            section = item
        elif section:
            yield section, (written, item)


def shown(written, name):
    return name if written == name else "%s (%s)" % (written, name)


# --- what the checks read ----------------------------------------------------

def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def is_cmake(path):
    """The CMake files the check reads: every CMakeLists.txt, and the .cmake
    files of the rooms (those the rooms include)."""
    return posixpath.basename(path) == "CMakeLists.txt" or (path.endswith(".cmake") and in_a_room(path))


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


def linked(targets, target):
    """The targets a target's own code may use: what it links, and what those
    link PUBLIC, on and on."""
    seen = set()
    stack = [name for name, scope, *_ in target.links if scope != "INTERFACE"]
    while stack:
        name = stack.pop()
        if name in seen or name not in targets:
            continue
        seen.add(name)
        stack.extend(n for n, scope, *_ in targets[name].links if scope != "PRIVATE")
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


def search_path(targets, compiled_by):
    """The folders besides the root where the targets that compile a file
    look for includes: their own, and those their links hand on."""
    folders = []
    for target in compiled_by:
        folders += [d for d, _ in target.include_dirs]
        for name in linked(targets, target):
            folders += [d for d, scope in targets[name].include_dirs if scope != "PRIVATE"]
    return list(dict.fromkeys(folders))


def place(room):
    return describe(room) if room else "outside the rooms"


class Tree:
    """What the checks read, gathered in one place: the files of the tree;
    the targets its CMake files declare, with their sources, links and
    include folders; the forced includes; and the includes of every C and
    C++ file the check reads. Reading the CMake files finds faults of its
    own: link items and CMake code the check cannot read."""

    def __init__(self, root):
        self.root = root
        self.files = list(tree_files(root))
        self.targets, self.aliases = {}, {}
        self.cmake_faults, self.forced_faults = [], []
        self.links = []  # (target as read, as written, item, scope, where, CMake file)
        self.folder_links = []  # link_libraries(): (folder, as written, item, where, CMake file)
        self.include_dirs = []  # (target as read, or None for every target of the folder, folder, item, scope)
        self.forced = []  # (target names, folder, file name, where)
        self.templates = set()  # configure_file()'s: what it makes in the build folder is included
        commands = {path: cmake_commands(read(root, path)) for path in self.files if is_cmake(path)}
        tree_sets = {arg for found in commands.values() for _, args, _ in found for arg in args
                     if arg.startswith("CMAKE_")}
        for path, found in commands.items():
            self.read_cmake(path, found, tree_sets)
        self.settle()
        self.includes = self.read_sources()
        self.by_name = {}
        for path in self.files:
            self.by_name.setdefault(posixpath.basename(path), []).append(path)

    # The CMake files.

    def read_cmake(self, path, commands, tree_sets):
        folder = posixpath.dirname(path)
        variables = Variables(self.root, folder, tree_sets)
        for command, args, line in commands:
            if command in BLOCK_END:
                variables.depth = max(0, variables.depth - 1)
            if args:
                self.read_command(command, args, variables, folder, path, "%s:%d" % (path, line))
            variables.note(command, args)
            if command in BLOCK_START:
                variables.depth += 1

    def read_command(self, command, args, v, folder, path, where):
        self.find_forced_includes(command, args, v, folder, where)
        first, rest = v.items(args[:1]), v.items(args[1:])
        name = first[0][1] if len(first) == 1 else Unread(args[0])
        items = first + rest
        if command in ("vedarud_add_library", "vedarud_add_test"):
            target = self.declare(name, "library" if command == "vedarud_add_library" else "executable",
                                  folder, where)
            for section, (written, item) in sections(rest, ("SOURCES", "PUBLIC_LIBS", "PRIVATE_LIBS", "LIBS",
                                                            "SERIAL", "SCREENS")):
                if section == "SOURCES" and target:
                    self.add_sources(target, folder, [item], where, path)
                elif section.endswith("LIBS"):
                    scope = "PUBLIC" if section == "PUBLIC_LIBS" else "PRIVATE"
                    self.links.append((name, written, item, scope, where, path))
        elif command in ("add_library", "add_executable"):
            words = [item for _, item in rest]
            if "ALIAS" in words:
                self.aliases[name] = words[-1]
            elif "IMPORTED" not in words:
                target = self.declare(name, "library" if command == "add_library" else "executable", folder, where)
                if target:
                    self.add_sources(target, folder, [w for w in words if w not in LIBRARY_KINDS], where, path)
        elif command == "target_sources" and name in self.targets:
            self.add_sources(self.targets[name], folder, [item for _, item in rest if item not in LINK_SCOPES],
                             where, path)
        elif command == "target_link_libraries":
            scope = "PUBLIC"
            for written, item in rest:
                if item in LINK_SCOPES:
                    scope = LINK_SCOPES[item]
                elif item not in ("debug", "optimized", "general"):
                    self.links.append((name, written, item, scope, where, path))
        elif command == "link_libraries":
            # Every target the folder (and the folders below) declares.
            self.folder_links += [(folder, written, item, where, path) for written, item in items]
        elif command in ("target_include_directories", "include_directories"):
            one = command == "target_include_directories"
            scope = "PUBLIC" if one else "PRIVATE"
            for _, item in (rest if one else items):
                if item in LINK_SCOPES:
                    scope = LINK_SCOPES[item]
                elif item not in ("SYSTEM", "BEFORE", "AFTER"):
                    self.include_dirs.append((name if one else None, folder, item, scope))
        elif command in ("set_target_properties", "set_property", "set_directory_properties"):
            for targets, prop, values in self.properties(command, args, v):
                for target in targets:
                    if prop in LINK_PROPERTIES and target is not None:
                        self.links += [(target, written, item, LINK_PROPERTIES[prop], where, path)
                                       for written, item in values]
                    elif prop in INCLUDE_PROPERTIES:
                        self.include_dirs += [(target, folder, item, INCLUDE_PROPERTIES[prop]) for _, item in values]
        elif command == "configure_file" and not isinstance(name, Unread):
            template = self.source_path(folder, name)
            if template:
                self.templates.add(template)
        elif command == "include" and in_a_room(path):
            self.read_include(v.expand_leniently(args[0]), folder, where)
        elif command == "cmake_language" and in_a_room(path) and args[0] in ("EVAL", "CALL", "DEFER"):
            self.cmake_faults.append("%s: runs CMake code the check cannot read (cmake_language): "
                                     "write the commands out" % where)

    @staticmethod
    def properties(command, args, v):
        """(targets, property, (as written, item) values) a property command
        sets; targets [None] for the folder's own."""
        if command in ("set_target_properties", "set_directory_properties"):
            if "PROPERTIES" not in args:
                return []
            at = args.index("PROPERTIES")
            targets = [item for _, item in v.items(args[:at])] if command == "set_target_properties" else [None]
            pairs = args[at + 1:]
            return [(targets, key, v.items([value])) for key, value in zip(pairs[0::2], pairs[1::2])]
        if "PROPERTY" not in args or args.index("PROPERTY") + 1 >= len(args):
            return []
        at = args.index("PROPERTY")
        if args[0] == "TARGET":
            targets = [item for _, item in v.items([a for a in args[1:at] if a not in ("APPEND", "APPEND_STRING")])]
        elif args[0] == "DIRECTORY":
            targets = [None]
        else:
            return []
        return [(targets, args[at + 1], v.items(args[at + 2:]))]

    def read_include(self, name, folder, where):
        """include() of a room's CMake file: a file outside the rooms is not
        read, so a room may not include one (CMake's modules aside)."""
        if "/" not in name and not name.endswith(".cmake"):
            return  # a module of CMake's: include(GoogleTest)
        path = self.source_path(folder, name) if "${" not in name else None
        if path is None or not in_a_room(path):
            self.cmake_faults.append("%s: includes the CMake file %s, which %s: keep a room's CMake code in "
                                     "the room" % (where, path or name, "lies outside the rooms" if path
                                                   else "the check cannot read"))

    def declare(self, name, kind, folder, where):
        if isinstance(name, Unread):
            return None
        target = self.targets[name] = Target(name, kind, folder, where)
        return target

    def source_path(self, folder, item):
        """The path (relative to the root) an item of a CMake file names;
        None for one outside the tree (the build folder, the system)."""
        if posixpath.isabs(item):
            path = posixpath.relpath(item, self.root)
            return None if path == ".." or path.startswith("../") else path
        path = posixpath.normpath(posixpath.join(folder, item))
        return None if path == ".." or path.startswith("../") else path

    def add_sources(self, target, folder, items, where, path):
        for item in items:
            if isinstance(item, Unread):
                target.globbed = True  # a file(GLOB) or a list made elsewhere
            elif "$<" in item:
                # $<TARGET_OBJECTS:...> takes another target's code in: a link.
                target.globbed = True
                self.links.append((target.name, item, item, "PRIVATE", where, path))
            else:
                path = self.source_path(folder, item)
                if path:
                    target.sources.add(path)

    def find_forced_includes(self, command, args, v, folder, where):
        """Forced includes, in whatever command and variable their flags are
        written: the compile options of a target, of a folder, CMAKE_CXX_FLAGS,
        a property; and precompiled headers."""
        if command == "target_precompile_headers":
            names = [] if "REUSE_FROM" in args else [item for _, item in v.items(args[1:])
                                                      if item not in LINK_SCOPES]
        else:
            flags = []
            for arg in args:
                for text in genex_strings(v.expand_leniently(arg), strict=False):
                    for flag in re.split(r"[\s;]+", text[len("SHELL:"):] if text.startswith("SHELL:") else text):
                        flags += flag[len("-Wp,"):].split(",") if flag.startswith("-Wp,") else [flag]
            names = list(forced_includes(flags))
        if not names:
            return
        if command in ("target_compile_options", "target_precompile_headers"):
            targets = [args[0]]
        elif command in ("set_target_properties", "set_property"):
            targets = [t for found, _, _ in self.properties(command, args, v) for t in found if t]
        else:
            targets = []
        self.forced += [([v.expand_leniently(t) for t in targets], folder, name, where) for name in names]

    def target(self, name):
        if name is None or isinstance(name, Unread):
            return None
        return self.targets.get(self.aliases.get(name, name))

    def targets_in(self, folder):
        return [t for t in self.targets.values()
                if not folder or t.folder == folder or t.folder.startswith(folder + "/")]

    def settle(self):
        """With every target declared: link_libraries() and the include
        folders of a folder reach its targets; every link item is read or
        refused; every forced include is refused."""
        for folder, written, item, where, path in self.folder_links:
            self.links += [(t.name, written, item, "PRIVATE", where, path) for t in self.targets_in(folder)]
        for owner, folder, item, scope in self.include_dirs:
            if isinstance(item, Unread):
                continue  # an include it finds is refused where it is written
            targets = [self.target(owner)] if owner else self.targets_in(folder)
            for text in genex_strings(item, strict=False):
                for directory in filter(None, (self.source_path(folder, d) for d in split_list(text))):
                    if directory != ".":
                        for target in filter(None, targets):
                            target.include_dirs.append((directory, scope))
        for link in self.links:
            self.settle_link(*link)
        for forced in self.forced:
            self.settle_forced(*forced)

    def link_names(self, item):
        """The targets of the tree a link item can name, every branch of its
        generator expressions taken; raises Unreadable for one the check
        cannot read."""
        if isinstance(item, Unread):
            raise Unreadable(item)
        names = [library_name(name) for text in genex_strings(item) for name in split_list(text)]
        return [n for n in (self.aliases.get(n, n) for n in names) if n in self.targets]

    def settle_link(self, owner, written, item, scope, where, path):
        target = self.target(owner)
        try:
            names = self.link_names(item)
        except Unreadable:
            names = None
        if target is not None:
            if names is not None:
                target.links += [(name, scope, where, written) for name in names]
            elif target.room is not None and target.room not in TOP:
                self.cmake_faults.append("%s: %s of %s links %s, which the check cannot read: name the library, "
                                         "or set the variable in this file" %
                                         (where, target.name, describe(target.room), written))
        elif isinstance(owner, Unread) and room_of(path) not in TOP:
            # A link the check cannot tell the target of (a function's
            # argument): one that can reach a room is refused.
            if names is None:
                self.cmake_faults.append("%s: %s, a target the check cannot read, links %s, which the check "
                                         "cannot read either" % (where, owner, written))
            for name in names or []:
                self.cmake_faults.append("%s: %s, a target the check cannot read, links %s from %s" %
                                         (where, owner, shown(written, name), place(self.targets[name].room)))

    def settle_forced(self, targets, folder, name, where):
        found = [t for t in map(self.target, targets) if t]
        if found:
            users = [("%s of %s" % (t.name, describe(t.room)), t.room) if t.room else ("every target", None)
                     for t in found if t.room not in TOP]
        else:
            room = room_of(folder) if folder else None
            users = [] if room in TOP else [("every target of " + describe(room), room) if room
                                            else ("every target", None)]
        for who, room in users:
            if name is None or "${" in name or "$<" in name:
                self.forced_faults.append("%s: %s force-includes %s, which the check cannot read" %
                                          (where, who, name or "a file it does not name"))
                continue
            path = self.forced_path(name, folder)
            if path is None:
                continue  # a system or library header
            there = room_of(path)
            text = "%s: %s force-includes %s" % (where, who, shown(name, path))
            if there is None:
                text += ", which lies outside the rooms"
            elif there in TOP:
                text += " from " + describe(there)
            elif room is None:
                text += " from %s, above the rooms below it" % describe(there)
            elif not below(there, room):
                text += " from %s, %s it" % (describe(there), relation(there, room))
            else:
                text += " from %s: the check reads only the includes a source writes; write it in one" % \
                        describe(there)
            self.forced_faults.append(text)

    def forced_path(self, name, folder):
        """The file of ours a forced include names, or None."""
        bare = name[1:-1] if len(name) > 1 and name[0] + name[-1] in ("<>", '""') else name
        if posixpath.isabs(bare):
            bare = posixpath.relpath(bare, self.root)
            if bare.startswith("../"):
                return None
        return resolve(self.root, posixpath.join(folder, "CMakeLists.txt"), bare, True)

    # The C and C++ files.

    def read_sources(self):
        """(line, name, path) of the includes of every file the check reads:
        the source files of the tree, the files a target names whatever their
        name, the templates of configure_file(), and every file of ours one
        of them includes, on and on."""
        named = {p for p in self.templates.union(*(t.sources for t in self.targets.values()))
                 if os.path.isfile(os.path.join(self.root, p))}
        queue = sorted({p for p in self.files if SOURCE.match(p)} | named, reverse=True)
        includes = {}
        while queue:
            path = queue.pop()
            if path in includes:
                continue
            folders = search_path(self.targets, owners(self.targets, path))
            found = []
            for line, name, quoted in includes_of(read(self.root, path)):
                included = resolve(self.root, path, name, quoted, folders) if name else None
                found.append((line, name, included))
                if (included and room_of(included) and included not in includes
                        and os.path.isfile(os.path.join(self.root, included))):
                    queue.append(included)
            includes[path] = found
        return includes

    def unplaced(self, name, room):
        """The files of rooms a file of room may not use that an include no
        include folder the check reads finds may name: found through an
        include folder given some other way (a -I flag, the environment)."""
        tail = posixpath.normpath(name)
        while tail.startswith("../"):
            tail = tail[3:]
        return [p for p in self.by_name.get(posixpath.basename(tail), ())
                if (p == tail or p.endswith("/" + tail))
                and not (in_a_room(p) and below(room_of(p), room))]


# --- the source check --------------------------------------------------------

def check_links(tree):
    faults = list(tree.cmake_faults)
    targets = tree.targets
    for target in sorted(targets.values(), key=lambda t: t.where):
        room = target.room
        if room is None or room in TOP:
            continue
        for name, scope, where, written in target.links:
            there = targets[name].room
            at = "%s: %s of %s links %s" % (where, target.name, describe(room), shown(written, name))
            if there is None:
                faults.append("%s, which lies outside the rooms" % at)
            elif there in TOP:
                faults.append("%s from %s" % (at, describe(there)))
            elif not below(there, room):
                faults.append("%s from %s, %s it" % (at, describe(there), relation(there, room)))
    return faults


def check_includes(tree):
    faults = list(tree.forced_faults)
    targets = tree.targets
    library_rooms = {t.room for t in targets.values() if t.kind == "library"}
    for path in tree.files:
        if SOURCE.match(path) and room_of(path) is None and path not in OUTSIDE_ALLOWED:
            faults.append("%s: a source file outside the rooms" % path)
    for path in sorted(tree.includes):
        room = room_of(path)
        if room is None or room in TOP:
            continue
        compiled_by = owners(targets, path)
        reach = {t.name: {targets[n].room for n in linked(targets, t)} for t in compiled_by}
        for number, name, included in tree.includes[path]:
            if name is None:
                faults.append("%s:%d: an include by a macro, which the check cannot follow: "
                              "name the file" % (path, number))
                continue
            at = "%s:%d: includes %s" % (path, number, name)
            if included is None:
                for other in tree.unplaced(name, room):
                    there = room_of(other)
                    whose = ("of %s, %s %s" % (describe(there), relation(there, room), describe(room))
                             if in_a_room(other) else "of " + place(there))
                    faults.append("%s, which no include folder the check reads finds, but %s %s has that name: "
                                  "include it by its room's path" % (at, other, whose))
                continue  # a system or library header
            there = room_of(included)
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


def named_in(tree, room, symbol):
    """Where a room's sources name a symbol (an extern declaration first)."""
    word = re.sub(r"\(.*", "", symbol)
    word = re.sub(r"<.*>", "", word).split("::")[-1].strip()
    if not re.fullmatch(r"\w+", word):
        return None
    pattern = re.compile(r"\b%s\b" % re.escape(word))
    first = None
    for path in sorted(tree.includes):
        if room_of(path) != room:
            continue
        for number, line in enumerate(read(tree.root, path).split("\n"), 1):
            if pattern.search(line):
                if "extern" in line:
                    return "%s:%d" % (path, number)
                first = first or "%s:%d" % (path, number)
    return first


def check_libraries(tree, build):
    faults = []
    targets = tree.targets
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
        demangled = names.get(symbol, symbol)
        owner = sorted(defined[symbol].items(), key=lambda item: LEVEL[item[0]])[0]
        text = "%s(%s): %s uses %s, which %s defines (%s), %s it" % (
            archive, member, describe(room), demangled, describe(owner[0]), owner[1], relation(owner[0], room))
        where = named_in(tree, room, demangled)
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
    tree = Tree(root)
    if args.libraries:
        faults, count = check_libraries(tree, os.path.abspath(args.libraries))
        if faults:
            print("The layer check of the libraries failed: a room's library uses only symbols "
                  "of its own room and the rooms below it.")
            print("\n".join(faults))
            return 1
        print("The layer check of the libraries passed: %d room libraries, no symbol reaches upward or sideways."
              % count)
        return 0
    faults = check_links(tree) + check_includes(tree)
    if faults:
        print("The layer check failed: a room includes and links only itself and the rooms below it.")
        print("\n".join(faults))
        return 1
    print("The layer check passed: %d rooms, no include or link runs upward or sideways, "
          "and every include is of a room the library links." % len(LEVEL))
    return 0


if __name__ == "__main__":
    sys.exit(main())
