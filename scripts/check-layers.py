#!/usr/bin/env python3
"""The layer check: what the compiler cannot see of the rule that a room uses
only itself and the rooms below it. The floors of the house are one table,
cmake/floors.txt, read by CMake and by this check. The compiler refuses most
of the rule on its own: each target's include folder holds only the rooms it
may use (cmake/Project.cmake), so an include of a room above, beside or not
linked does not compile, whatever the spelling of the include, and each room
library is a shared library that must find every symbol it uses in the
libraries it links. What is left is here:

    check-layers.py                     the sources and the CMake files
    check-layers.py --libraries BUILD   the build in BUILD, after it ran

The source check reads every CMake file of the tree (every CMakeLists.txt and
every .cmake file, cmake/ included) as CMake would, as far as the tree tells:
the files a file includes, the functions and macros it calls with their
arguments (cmake_parse_arguments too), variables (a set() inside an if() or a
loop may or may not run, so the variable holds either value), globs, generator
expressions unwrapped to every text they can yield, aliases. It refuses

- a link of a room's target to a library of a room above or beside it, or
  of tests/ or bench/, by any means: vedarud_add_library's PUBLIC_LIBS and
  PRIVATE_LIBS, target_link_libraries, link_libraries(), a LINK_LIBRARIES
  property, an alias, an IMPORTED target whose file is a room's library,
  $<TARGET_OBJECTS:...>, a link option or linker flag naming a library
  (-lname, libname.so, $<TARGET_FILE:...>); and a link item it cannot read
  (a variable set in another file or computed, $<TARGET_PROPERTY:...>);
- a source of another room compiled into a room's target;
- an include folder in the source tree, or one that holds it (a folder above
  the root, "${PROJECT_BINARY_DIR}/.."), given in any way (include
  directories, properties, -I and its kin in any flags), or one the check
  cannot place: the include folders are the rooms' links, made by
  vedarud_room_include_folders in cmake/Project.cmake;
- a forced include of a file of ours (-include and its other spellings, in
  any options or flags variable, and the precompiled header's list);
- a link made by CMake code (file(CREATE_LINK)) anywhere but that function,
  a file written into the source tree, and generated text the check can
  read that includes by an absolute path or a "..";
- CMake code it cannot read (cmake_language, an include of a file it cannot
  name).

It reads every C and C++ file of the tree and the templates the CMake files
name, includes as the preprocessor reads them (lines joined by a backslash,
comments dropped, "%:" for "#"), and refuses an include by an absolute path
or by a path whose ".." climbs out of the file's own room (or tests/ or
bench/): the compiler follows those past the include folders. It refuses a
link in the tree that leads out of its room, and a source file outside the
rooms, tests/ and bench/.

The check of the build runs after it: it reads the symbols of every room's
library (shared or static) with nm: a symbol a room's library takes and
another room's library defines comes from a room below (an extern written by
hand cannot reach up); and it reads Ninja's record of the files each object
was compiled from: an object of a room's target read only files of its own
room and of the rooms below it that its target links, and the precompiled
header no room's file at all, however they were reached (an absolute path, a
"..", a link, a forced include, a header the build wrote). Symbols and
headers no room defines (Qt, the C and C++ libraries, SQLite, libpq) lie
outside the check.

.ci/run runs the source check before the build; scripts/test.sh runs the
check of the build after its build; tests/scripts runs both against made-up
trees and against this tree.
"""

import argparse
import fnmatch
import itertools
import os
import posixpath
import re
import subprocess
import sys

# The table of floors, relative to the root of the tree it describes.
FLOORS = "cmake/floors.txt"

# Folders above every room: they may include from any of them, and nothing
# includes from them or links to their targets.
TOP = ["tests", "bench"]

# Build support that belongs to no room.
OUTSIDE_ALLOWED = {"cmake/pch.cpp"}

# The one function that makes links: the include folders of the targets.
LINK_MAKER = ("cmake/Project.cmake", "vedarud_room_include_folders")

SOURCE = re.compile(r".*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|inl|ipp|tcc)$")


class Floors:
    """The table of floors of a tree: one line a floor, from the ground up,
    its rooms separated by spaces; "#" starts a comment."""

    def __init__(self, root):
        self.rooms = []
        with open(os.path.join(root, FLOORS), encoding="utf-8") as f:
            for line in f:
                rooms = line.split("#", 1)[0].split()
                if rooms:
                    self.rooms.append(rooms)
        self.level = {room: level for level, rooms in enumerate(self.rooms) for room in rooms}
        # The longest path first: a file of components/db/ belongs to that room.
        self.paths = sorted(self.level, key=len, reverse=True)

    def room_of(self, path):
        """The room (or top folder) of a path relative to the root, or None."""
        for room in self.paths:
            if path == room or path.startswith(room + "/"):
                return room
        first = path.split("/", 1)[0]
        return first if first in TOP else None

    def describe(self, room):
        if room in TOP:
            return room + "/ (tests and benchmarks)"
        return "%s/ (level %d)" % (room, self.level[room] + 1)

    def place(self, room):
        return self.describe(room) if room else "outside the rooms"

    def below(self, lower, upper):
        """Whether room lower may be used by room upper."""
        return lower == upper or self.level[lower] < self.level[upper]

    def relation(self, target, room):
        return "beside" if self.level[target] == self.level[room] else "above"

    def faults_of_use(self, used, room, who, whom="it"):
        """The fault of who (of room) using room used, or None."""
        if used is None:
            return "%s, which lies outside the rooms" % who
        if used in TOP:
            return "%s from %s" % (who, self.describe(used))
        if room is None:
            return "%s from %s, above the rooms below it" % (who, self.describe(used))
        if not self.below(used, room):
            return "%s from %s, %s %s" % (who, self.describe(used), self.relation(used, room), whom)
        return None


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
    """Every file under root, tracked or not, and the symbolic links among
    them and among its folders, without the build folders, the hidden
    folders and what git ignores: (files, links)."""
    ignored = ignored_by_git(root)
    files, links = [], []
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".")
                         and not (rel == "" and d.startswith("build"))
                         and rel + d + "/" not in ignored and rel + d not in ignored)
        names = sorted(n for n in names if rel + n not in ignored)
        files += [rel + n for n in names]
        links += [rel + n for n in dirs + names if os.path.islink(os.path.join(folder, n))]
    return files, links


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
    """A value the check cannot read from the tree."""


class Unread(str):
    """A CMake argument, as written, whose value the check cannot read: a
    variable set in another file or computed."""


class Item(str):
    """A list item the check can read, with the text it was written as where
    that differs (a variable, a function's argument as its caller wrote
    it)."""

    def __new__(cls, value, written=None):
        item = str.__new__(cls, value)
        item.written = written
        return item


class Choice(list):
    """The items a foreach() loop variable takes, one at a time."""


def split_list(text):
    """The items of a CMake list, keeping a ";" inside a generator
    expression."""
    return [item for item in split_top(text, ";") if item]


VARIABLE = re.compile(r"\$(ENV|CACHE)?\{([^${}]*)\}")
WHOLE_VARIABLE = re.compile(r"\$\{([^${}]*)\}")
# Where a build folder's paths stand (outside the tree).
BUILD = "/<build>"
# Commands that read their arguments and set no variable; any other command
# may set a variable it names (string(), get_target_property()).
READS_ONLY = {
    "if", "elseif", "else", "endif", "while", "endwhile", "endforeach", "endfunction", "endmacro", "endblock",
    "message", "add_library", "add_executable", "add_custom_command", "add_custom_target", "add_dependencies",
    "add_subdirectory", "add_test", "add_compile_options", "add_compile_definitions", "add_link_options",
    "include_directories", "link_directories", "link_libraries", "target_link_libraries",
    "target_include_directories", "target_compile_options", "target_compile_definitions",
    "target_compile_features", "target_link_options", "target_link_directories", "target_precompile_headers",
    "target_sources", "set_target_properties", "set_property", "set_source_files_properties",
    "set_directory_properties", "set_tests_properties", "install", "enable_testing", "cmake_minimum_required",
    "return", "break", "continue", "include", "configure_file"}
BLOCK_START = {"if", "foreach", "while", "block"}
BLOCK_END = {"endif", "endforeach", "endwhile", "endblock"}


class Scope:
    """The variables of one CMake file, or of one call of a function of the
    tree (which sees its caller's), as far as the tree sets them. A set()
    inside a block (if, foreach) may not run: after it the variable may hold
    its old value or the new one, so it holds both."""

    def __init__(self, given, tree_sets, parent=None, macro=False, elsewhere=()):
        self.given = given
        self.tree_sets = tree_sets
        self.elsewhere = elsewhere
        self.parent = parent
        self.macro = macro  # a macro sets its caller's variables
        self.values = {}  # name -> list of items (Item or Unread)
        self.depth = 0

    def lookup(self, name):
        """A variable's items, or None when the check cannot read it."""
        scope = self
        while scope is not None:
            if name in scope.values:
                return scope.values[name]
            scope = scope.parent
        if name in self.given:
            return [Item(self.given[name])]
        if name.startswith("CMAKE_") and name not in self.tree_sets:
            return []  # CMake's own (CMAKE_DL_LIBS): a system library, none of ours
        return None

    def substitute(self, text, lenient=False):
        """The text with the variables put in (innermost first); None when
        one cannot be read, or, lenient, that one left as written."""
        while True:
            m = VARIABLE.search(text)
            if not m:
                return text.replace("\0", "$")
            values = None if m.group(1) else self.lookup(m.group(2))
            if values is not None and (any(isinstance(v, Unread) for v in values) or
                                       (isinstance(values, Choice) and len(values) > 1)):
                values = None  # a loop variable inside a longer text: one of several texts
            if values is None:
                if not lenient:
                    return None
                value = m.group().replace("$", "\0")
            else:
                value = ";".join(values)
            text = text[:m.start()] + value + text[m.end():]

    def expand_leniently(self, text):
        return self.substitute(text, lenient=True)

    def items(self, args):
        """(as written, item) for the items of arguments; an argument the
        check cannot read stays one Unread item."""
        out = []
        for arg in args:
            m = WHOLE_VARIABLE.fullmatch(arg)
            if m:
                values = self.lookup(m.group(1))
                if values is None:
                    out.append((arg, Unread(arg)))
                else:
                    out += [(v if isinstance(v, Unread) else getattr(v, "written", None) or arg, v)
                            for v in values]
                continue
            text = self.substitute(arg)
            if text is None:
                out.append((arg, Unread(arg)))
            else:
                out += [(arg if "${" in arg else item, Item(item, arg if "${" in arg else None))
                        for item in split_list(text)]
        return out

    def values_of(self, args):
        return [item for _, item in self.items(args)]

    def target_scope(self, parent_scope):
        scope = self
        while scope.macro and scope.parent is not None:
            scope = scope.parent
        return scope.parent if parent_scope and scope.parent is not None else scope

    def assign(self, name, items, add=False, parent_scope=False):
        scope = self.target_scope(parent_scope)
        if add or self.depth:
            old = scope.lookup(name)
            if old is None:
                # Unset here: empty, unless another file sets it (a parent
                # folder's variable reaches its sub-folders).
                old = [Unread("${%s}" % name)] if name in self.elsewhere else []
            items = (Choice if isinstance(items, Choice) else list)(old + items)
        scope.values[name] = items

    def forget(self, name):
        """A variable a command sets in a way the check does not follow."""
        self.target_scope(False).values[name] = [Unread("${%s}" % name)]

    def note(self, command, args, tree):
        """What a command does to the variables."""
        if command == "set" and args:
            values = args[1:]
            parent = "PARENT_SCOPE" in values
            for stop in ("CACHE", "PARENT_SCOPE"):
                values = values[:values.index(stop)] if stop in values else values
            self.assign(args[0], self.values_of(values), parent_scope=parent)
        elif command == "unset" and args:
            if not self.depth:
                self.target_scope("PARENT_SCOPE" in args).values.pop(args[0], None)
        elif command == "option" and len(args) > 1:
            self.assign(args[0], self.values_of(args[2:3] or ["OFF"]))
        elif command == "list" and len(args) > 1 and args[0] in ("APPEND", "PREPEND", "INSERT"):
            self.assign(args[1], self.values_of(args[3:] if args[0] == "INSERT" else args[2:]), add=True)
        elif command == "foreach" and args:
            self.assign(args[0], Choice(self.foreach_items(args[1:])))
        elif command == "cmake_parse_arguments" and args:
            self.parse_arguments(args)
        elif command == "file" and len(args) > 1 and args[0] in ("GLOB", "GLOB_RECURSE"):
            self.assign(args[1], tree.glob(args[0] == "GLOB_RECURSE", self, args[2:]))
        elif command == "list" and len(args) > 1 and args[0] in ("REMOVE_DUPLICATES", "SORT", "REVERSE"):
            pass  # the same items
        elif command not in READS_ONLY:
            for arg in args:
                if CMAKE_NAME.fullmatch(arg) and (self.lookup(arg) is not None or command in ("string", "list")):
                    self.forget(arg)

    def foreach_items(self, args):
        """Every item a foreach() loop variable takes."""
        if args[:1] == ["RANGE"]:
            return [Item("0")]
        if "IN" in args[:1]:
            out, mode = [], None
            for arg in args[1:]:
                if arg in ("LISTS", "ITEMS", "ZIP_LISTS"):
                    mode = arg
                elif mode == "LISTS":
                    out += self.lookup(arg) or [Unread("${%s}" % arg)]
                elif mode == "ITEMS":
                    out += self.values_of([arg])
                else:
                    out.append(Unread(arg))
            return out
        return self.values_of(args)

    def parse_arguments(self, args):
        """cmake_parse_arguments(<prefix> <options> <one value> <many values>
        <args>...), or its PARSE_ARGV form."""
        if args[0] == "PARSE_ARGV" and len(args) >= 5:
            first = int(args[1]) if args[1].isdigit() else 0
            prefix, spec, given = args[2], args[3:6], (self.lookup("ARGV") or [])[first:]
        elif len(args) >= 4:
            prefix, spec = args[0], args[1:4]
            given = self.values_of(args[4:])
        else:
            return
        options, singles, multis = (split_list(self.substitute(s) or "") for s in spec)
        keywords = set(options) | set(singles) | set(multis)
        values = {k: [] for k in keywords}
        found = set()
        current = None
        for item in given:
            if item in keywords and not isinstance(item, Unread):
                found.add(str(item))
                current = str(item) if item not in options else None
                continue
            if current is not None:
                values[current].append(item)
                if current in singles:
                    current = None
        for k in keywords:
            if k in options:
                self.assign("%s_%s" % (prefix, k), [Item("TRUE" if k in found else "FALSE")])
            else:
                self.assign("%s_%s" % (prefix, k), values[k])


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
LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "EXCLUDE_FROM_ALL", "WIN32", "MACOSX_BUNDLE",
                 "GLOBAL", "UNKNOWN"}
# Target properties that link, and their scope; those that name an IMPORTED
# target's files; those that give include folders; those that hold link
# options.
LINK_PROPERTIES = {"LINK_LIBRARIES": "PRIVATE", "INTERFACE_LINK_LIBRARIES": "INTERFACE",
                   "LINK_INTERFACE_LIBRARIES": "INTERFACE", "INTERFACE_LINK_LIBRARIES_DIRECT": "INTERFACE"}
IMPORTED_FILES = re.compile(r"IMPORTED_(LOCATION|IMPLIB|OBJECTS|LINK_INTERFACE_LIBRARIES|LINK_DEPENDENT_LIBRARIES)"
                            r"(_\w+)?")
INCLUDE_PROPERTIES = {"INCLUDE_DIRECTORIES", "INTERFACE_INCLUDE_DIRECTORIES", "INTERFACE_SYSTEM_INCLUDE_DIRECTORIES"}
LINK_OPTION_PROPERTIES = re.compile(r"(INTERFACE_)?LINK_OPTIONS|STATIC_LIBRARY_OPTIONS|LINK_FLAGS(_\w+)?|"
                                    r"STATIC_LIBRARY_FLAGS(_\w+)?")
# Variables that hand options to the linker.
LINK_FLAG_VARIABLES = re.compile(r"CMAKE_\w*(LINKER_FLAGS|STANDARD_LIBRARIES)\w*|CMAKE_\w+_LINK_EXECUTABLE|"
                                 r"CMAKE_\w+_CREATE_\w+")
# A forced include: -include FILE, -includeFILE, --include FILE, --include=FILE
# (and -imacros, which reads a header's macros); the flags that hand the
# next one on to the compiler proper or the preprocessor.
FORCED_INCLUDE = re.compile(r"(-include|--include|-imacros|--imacros)(=?)(.*)")
HANDS_ON = {"-Xclang", "-Xpreprocessor", "-Xcompiler"}
# An include folder given as a flag: -I DIR, -IDIR, -isystem DIR and kin.
INCLUDE_FOLDER_FLAG = re.compile(r"(-I|-isystem|-iquote|-idirafter|-cxx-isystem|-iprefix|-iwithprefixbefore|"
                                 r"-iwithprefix|--include-directory-after|--include-directory|--include-prefix|"
                                 r"-F|--system-header-prefix)(=?)(.*)")
LIBRARY_FILE = re.compile(r"lib(.+?)\.(a|so)(\.[0-9]+)*")
TARGET_FILE = re.compile(r"\$<TARGET_\w*FILE\w*:([^<>]+)>")


def flags_of(texts):
    """The single flags of option texts: SHELL: and -Wp, opened, generator
    expressions unwrapped to every text they can yield."""
    flags = []
    for text in texts:
        for each in genex_strings(text, strict=False):
            for flag in re.split(r"[\s;]+", each[len("SHELL:"):] if each.startswith("SHELL:") else each):
                flags += flag[len("-Wp,"):].split(",") if flag.startswith("-Wp,") else [flag]
    return [f for f in flags if f]


def flag_arguments(flags, pattern, attached):
    """The arguments of the flags a pattern matches (flag, "=", rest): the
    rest when attached(match) takes it for one, or the next flag past those
    that hand it on to the compiler proper; None for a flag at the end."""
    i = 0
    while i < len(flags):
        m = pattern.fullmatch(flags[i])
        i += 1
        if not m:
            continue
        if m.group(3):
            if attached(m):
                yield m.group(3)
            continue
        while i < len(flags) and flags[i] in HANDS_ON:
            i += 1
        yield flags[i] if i < len(flags) else None
        i += 1


def forced_includes(flags):
    """The files that compiler flags force-include; None for a flag that
    names none (not --include-directory=, nor -include-pch)."""
    return flag_arguments(flags, FORCED_INCLUDE,
                          lambda m: m.group(2) or (not m.group(1).startswith("--") and not m.group(3).startswith("-")))


def include_folder_flags(flags):
    """The folders that compiler flags put on the include path."""
    return (f for f in flag_arguments(flags, INCLUDE_FOLDER_FLAG, lambda m: True) if f is not None)


def library_name(item):
    """The target name a link item names: itself, or the library of a -l
    flag or of a library file."""
    item = item.strip()
    if item.startswith("-l:"):
        item = item[3:]
    elif item.startswith("-l"):
        return item[2:]
    m = LIBRARY_FILE.fullmatch(posixpath.basename(item))
    return m.group(1) if m else item


def option_libraries(text):
    """The libraries a link option names: -lname, a library's file, the file
    of a target ($<TARGET_FILE:...>), inside -Wl, LINKER: and -Xlinker."""
    text = TARGET_FILE.sub(lambda m: "lib%s.so" % m.group(1), text)
    names = []
    for flag in flags_of([text]):
        for piece in (flag[len("LINKER:"):] if flag.startswith("LINKER:") else
                      flag[len("-Wl,"):] if flag.startswith("-Wl,") else flag).split(","):
            if piece.startswith("-l") or LIBRARY_FILE.fullmatch(posixpath.basename(piece)):
                names.append(library_name(piece))
    return names


class Where(str):
    """Where a command is written: the file and line, and the functions it
    runs in (each with where it is written)."""

    def __new__(cls, text, trail=()):
        where = str.__new__(cls, text)
        where.trail = tuple(trail)
        return where

    def inside(self, function, at):
        return Where(self, self.trail + ("%s, %s" % (function, at),))

    def fault(self, text):
        through = "".join(" (through %s)" % step for step in self.trail)
        return "%s: %s%s" % (self, text, through)


class Target:
    def __init__(self, name, kind, folder, room, where):
        self.name = name
        self.kind = kind  # "library", "executable" or "imported"
        self.folder = folder  # of the CMake file that declares it
        self.room = room
        self.where = where
        self.sources = set()
        self.links = []  # (name, scope, where, as written)


class Definition:
    """A function or macro of the tree."""

    def __init__(self, kind, params, body, path):
        self.kind, self.params, self.body, self.path = kind, params, body, path


def split_definitions(commands):
    """A list of commands without the function and macro definitions in it,
    and those: (name, "function" or "macro", parameters, the commands of the
    body)."""
    top, found = [], []
    i = 0
    while i < len(commands):
        command, args, _ = commands[i]
        if command in ("function", "macro") and args:
            depth, j = 1, i + 1
            while j < len(commands) and depth:
                if commands[j][0] == command:
                    depth += 1
                elif commands[j][0] == "end" + command:
                    depth -= 1
                j += 1
            found.append((args[0].lower(), command, args[1:], commands[i + 1:j - 1 if not depth else j]))
            i = j
        else:
            top.append(commands[i])
            i += 1
    return top, found


def sections(items, keywords):
    """(keyword, (as written, item)) for arguments read as
    cmake_parse_arguments reads them."""
    section = None
    for written, item in items:
        if item in keywords:
            section = item
        elif section:
            yield section, (written, item)


def shown(written, name):
    return name if written == name else "%s (%s)" % (written, name)


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def is_cmake(path):
    """The CMake files the check reads: every CMakeLists.txt and every .cmake
    file of the tree."""
    return posixpath.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")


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


class Tree:
    """What the checks read, gathered in one place: the files of the tree and
    its symbolic links, its table of floors, the targets its CMake files
    declare with their sources and links, and the faults found on the way."""

    def __init__(self, root):
        self.root = root
        self.floors = Floors(root)
        self.files, self.symlinks = tree_files(root)
        self.targets, self.aliases = {}, {}
        self.faults = []  # of the CMake code, as found
        self.links = []  # (target as read, as written, item, scope, where)
        self.folder_links = []  # link_libraries(), link options of a folder: (folder, as written, item, where)
        self.forced = []  # (target names, folder, file name, where)
        self.texts = []  # generated text the check reads: (where, text, room of its folder)
        self.definitions = {}
        self.done = set()  # the CMake files read
        commands = {path: cmake_commands(read(root, path)) for path in self.files if is_cmake(path)}
        self.tree_sets = {arg for found in commands.values() for _, args, _ in found for arg in args
                          if arg.startswith("CMAKE_")}
        # The variables each file may find set by another file.
        setters = {}
        for path, found in commands.items():
            for command, args, _ in found:
                if command in ("set", "list", "option") and args:
                    setters.setdefault(args[1] if command == "list" and len(args) > 1 else args[0],
                                       set()).add(path)
        self.set_by = {path: {name for name, paths in setters.items() if paths - {path}} for path in commands}
        self.tops = {}
        for path, found in sorted(commands.items()):
            self.tops[path], definitions = split_definitions(found)
            for name, kind, params, body in definitions:
                self.definitions[name] = Definition(kind, params, body, path)
        # Every CMakeLists.txt is read on its own; a .cmake file where it is
        # included, or on its own when nothing includes it.
        self.including = []
        for path in sorted(p for p in commands if p.endswith("CMakeLists.txt")):
            self.read_file(path, posixpath.dirname(path))
        for path in sorted(commands):
            if path not in self.done:
                self.read_file(path, "")
        self.settle()

    # The CMake files.

    def given(self, folder, path):
        here = posixpath.join(self.root, folder) if folder else self.root
        return {"PROJECT_SOURCE_DIR": self.root, "CMAKE_SOURCE_DIR": self.root,
                "CMAKE_CURRENT_SOURCE_DIR": here,
                "CMAKE_CURRENT_LIST_DIR": posixpath.join(self.root, posixpath.dirname(path)).rstrip("/"),
                "PROJECT_BINARY_DIR": BUILD, "CMAKE_BINARY_DIR": BUILD,
                "CMAKE_CURRENT_BINARY_DIR": posixpath.join(BUILD, folder).rstrip("/")}

    def read_file(self, path, folder):
        self.done.add(path)
        scope = Scope(self.given(folder, path), self.tree_sets, elsewhere=self.set_by.get(path, set()))
        self.run(self.tops.get(path, []), scope, folder, path)

    def run(self, commands, scope, folder, path, caller=None, function=None):
        """Reads commands; caller: where the function they belong to was
        called (None for a file's own commands)."""
        commands, nested = split_definitions(commands)
        for name, kind, params, body in nested:
            self.definitions[name] = Definition(kind, params, body, path)
        for command, args, line in commands:
            at = "%s:%d" % (path, line)
            where = Where(at) if caller is None else caller.inside(function, at)
            if command in BLOCK_END:
                scope.depth = max(0, scope.depth - 1)
            if args:
                self.read_command(command, args, scope, folder, path, where)
            definition = self.definitions.get(command)
            if definition is not None:
                self.call(command, definition, args, scope, folder, where)
            else:
                scope.note(command, args, self)
            if command in BLOCK_START:
                scope.depth += 1

    def call(self, name, definition, args, scope, folder, where):
        if len(where.trail) > 20:
            return  # a function that calls itself
        bound = [item if isinstance(item, Unread) else
                 Item(item, getattr(item, "written", None) or written)
                 for written, item in scope.items(args)]
        inner = Scope(scope.given, self.tree_sets, parent=scope, macro=definition.kind == "macro",
                      elsewhere=self.set_by.get(definition.path, set()))
        for i, param in enumerate(definition.params):
            inner.values[param] = bound[i:i + 1]
        inner.values["ARGN"] = bound[len(definition.params):]
        inner.values["ARGV"] = bound
        inner.values["ARGC"] = [Item(str(len(bound)))]
        for i, item in enumerate(bound):
            inner.values["ARGV%d" % i] = [item]
        self.run(definition.body, inner, folder, definition.path, where, name)

    def read_command(self, command, args, v, folder, path, where):
        self.find_flags(command, args, v, folder, where)
        first, rest = v.items(args[:1]), v.items(args[1:])
        name = first[0][1] if len(first) == 1 else Unread(args[0])
        items = first + rest
        if command in ("add_library", "add_executable"):
            words = [item for _, item in rest]
            if "ALIAS" in words:
                self.aliases[name] = words[-1]
            elif "IMPORTED" in words:
                self.declare(name, "imported", folder, where)
            else:
                target = self.declare(name, "library" if command == "add_library" else "executable", folder, where)
                if target:
                    self.add_sources(target, folder, [(w, i) for w, i in rest if i not in LIBRARY_KINDS], where)
        elif command == "target_sources" and self.target(name):
            self.add_sources(self.target(name), folder,
                             [(w, i) for w, i in rest if i not in LINK_SCOPES and i not in ("FILE_SET", "TYPE")],
                             where)
        elif command == "target_link_libraries":
            scope = "PUBLIC"
            for written, item in rest:
                if item in LINK_SCOPES:
                    scope = LINK_SCOPES[item]
                elif item not in ("debug", "optimized", "general"):
                    for link in self.link_items(written, item):
                        self.links.append((name, link[0], link[1], scope, where))
        elif command == "link_libraries":
            # Every target the folder (and the folders below) declares.
            self.folder_links += [(folder, w, i, where) for written, item in items
                                  for w, i in self.link_items(written, item)]
        elif command == "target_link_options":
            for written, item in rest:
                if item not in LINK_SCOPES and item != "BEFORE":
                    for link in self.option_links(written, item, v):
                        self.links.append((name, link[0], link[1], "PRIVATE", where))
        elif command == "add_link_options":
            self.folder_links += [(folder, w, i, where) for written, item in items
                                  for w, i in self.option_links(written, item, v)]
        elif command in ("target_include_directories", "include_directories"):
            for written, item in (rest if command == "target_include_directories" else items):
                if item not in LINK_SCOPES and item not in ("SYSTEM", "BEFORE", "AFTER"):
                    self.place_include_folder(v, written, item, folder, where)
        elif command in ("set_target_properties", "set_property", "set_directory_properties"):
            self.read_properties(command, args, v, folder, where)
        elif command in ("set", "string", "list") and any(LINK_FLAG_VARIABLES.fullmatch(a) for a in args[:2]):
            self.folder_links += [(folder, w, i, where) for written, item in items
                                  if not LINK_FLAG_VARIABLES.fullmatch(item)
                                  for w, i in self.option_links(written, item, v)]
        elif command == "configure_file" and len(args) > 1:
            self.read_template(folder, v, args[0], where)
            self.place_written(v, args[1], folder, where, in_build=True)
        elif command == "file":
            self.read_file_command(args, v, folder, where)
        elif command in ("add_custom_command", "add_custom_target"):
            for section, (written, item) in sections(items, ("OUTPUT", "BYPRODUCTS", "COMMAND", "DEPENDS",
                                                              "WORKING_DIRECTORY", "COMMENT", "MAIN_DEPENDENCY",
                                                              "IMPLICIT_DEPENDS", "DEPFILE", "JOB_POOL",
                                                              "SOURCES", "VERBATIM", "APPEND", "ALL")):
                if section in ("OUTPUT", "BYPRODUCTS"):
                    self.place_written(v, written, folder, where, in_build=True)
        elif command == "include":
            self.read_include(v.expand_leniently(args[0]), v, folder, path, where)
        elif command == "cmake_language" and args[0] in ("EVAL", "CALL", "DEFER"):
            self.faults.append(where.fault("runs CMake code the check cannot read (cmake_language): write the "
                                           "commands out"))

    def link_items(self, written, item):
        """(as written, item) of the libraries one link item names: itself,
        or those inside a linker flag."""
        if isinstance(item, Unread) or not item.startswith("-") or item.startswith("-l"):
            return [(written, item)]
        return [(written, name) for name in option_libraries(item)]

    def option_links(self, written, item, v):
        """(as written, library) of the libraries a link option names; an
        option the check cannot read stays one Unread item (the linker flags
        variables it appends to are read where they are set)."""
        if isinstance(item, Unread):
            text = re.sub(r"\$\{%s\}" % LINK_FLAG_VARIABLES.pattern, "", v.expand_leniently(item))
            if "${" in text:
                return [(written, item)]
            item = text
        return [(written, name) for name in option_libraries(item)]

    def read_properties(self, command, args, v, folder, where):
        for targets, prop, values in self.properties(command, args, v):
            for target in targets:
                if prop in LINK_PROPERTIES and target is not None:
                    self.links += [(target, written, item, LINK_PROPERTIES[prop], where) for written, item in values]
                elif IMPORTED_FILES.fullmatch(prop) and target is not None:
                    self.links += [(target, written, item, "INTERFACE", where) for written, item in values]
                elif LINK_OPTION_PROPERTIES.fullmatch(prop):
                    for written, item in values:
                        for link in self.option_links(written, item, v):
                            if target is None:
                                self.folder_links.append((folder,) + link + (where,))
                            else:
                                self.links.append((target,) + link + ("PRIVATE", where))
                elif prop in INCLUDE_PROPERTIES:
                    for written, item in values:
                        self.place_include_folder(v, written, item, folder, where)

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

    def read_include(self, name, v, folder, path, where):
        """include() of a CMake file: read where it stands, with the
        includer's variables; CMake's own modules are not read."""
        if "/" not in name and not name.endswith(".cmake") and "${" not in name:
            return  # a module of CMake's: include(GoogleTest)
        included = self.source_path(folder, name) if "${" not in name and "\0" not in name else None
        if included is None or included not in self.tops:
            self.faults.append(where.fault("includes the CMake file %s, which the check cannot read: keep the "
                                           "CMake code in the tree, named by a path the check can read"
                                           % (included or name)))
            return
        if included in self.including:
            return  # a file that includes itself
        self.done.add(included)
        self.including.append(included)
        self.run(self.tops[included], v, folder, included)
        self.including.pop()

    def declare(self, name, kind, folder, where):
        if isinstance(name, Unread):
            return None
        room = self.floors.room_of(folder) if folder else None
        old = self.targets.get(name)
        if old is not None and old.folder == folder and old.kind == kind:
            return old  # declared in each branch of an if()
        target = self.targets[name] = Target(name, kind, folder, room, where)
        return target

    def target(self, name):
        if name is None or isinstance(name, Unread):
            return None
        return self.targets.get(self.aliases.get(name, name))

    def targets_in(self, folder):
        return [t for t in self.targets.values() if t.kind != "imported" and
                (not folder or t.folder == folder or t.folder.startswith(folder + "/"))]

    def source_path(self, folder, item):
        """The path (relative to the root) an item of a CMake file names;
        None for one outside the tree (the build folder, the system)."""
        if posixpath.isabs(item):
            path = posixpath.relpath(posixpath.normpath(item), self.root)
        else:
            path = posixpath.normpath(posixpath.join(folder, item))
        return None if path == ".." or path.startswith("../") else path

    def add_sources(self, target, folder, items, where):
        for written, item in items:
            if isinstance(item, Unread):
                if target.room and target.room not in TOP:
                    self.faults.append(where.fault("%s of %s compiles %s, which the check cannot read: name the "
                                                   "files, or glob them in the folder's own CMake file" %
                                                   (target.name, self.floors.describe(target.room), written)))
            elif "$<" in item:
                # $<TARGET_OBJECTS:...> takes another target's code in: a link.
                self.links.append((target.name, written, item, "PRIVATE", where))
            else:
                path = self.source_path(folder, item)
                if path is None or path in target.sources:
                    continue  # made in the build folder, or named already
                target.sources.add(path)
                there = self.floors.room_of(path)
                if target.room and target.room not in TOP and there != target.room \
                        and path not in OUTSIDE_ALLOWED:
                    self.faults.append(where.fault("%s of %s compiles %s of %s: a room's target compiles "
                                                   "the files of its own room" %
                                                   (target.name, self.floors.describe(target.room), path,
                                                    self.floors.place(there))))

    def glob(self, recurse, v, args):
        """The files of the tree a file(GLOB) or file(GLOB_RECURSE) finds,
        as the full paths CMake gives (or relative to RELATIVE's folder)."""
        relative, patterns, i = None, [], 0
        while i < len(args):
            if args[i] == "RELATIVE" and i + 1 < len(args):
                relative = v.substitute(args[i + 1])
                i += 2
                continue
            if args[i] == "LIST_DIRECTORIES":
                i += 2
                continue
            if args[i] not in ("CONFIGURE_DEPENDS", "FOLLOW_SYMLINKS"):
                patterns.append(args[i])
            i += 1
        found = []
        for pattern in patterns:
            text = v.substitute(pattern)
            if text is None:
                return [Unread(pattern)]
            for one in split_list(text):
                if not posixpath.isabs(one):
                    one = posixpath.join(v.given["CMAKE_CURRENT_SOURCE_DIR"], one)
                rel = posixpath.relpath(posixpath.normpath(one), self.root)
                if rel.startswith("../"):
                    continue
                base, name = posixpath.split(rel)
                for path in self.files:
                    folder, file_name = posixpath.split(path)
                    inside = folder == base or (recurse and (base in ("", ".") or folder.startswith(base + "/")))
                    if inside and (fnmatch.fnmatchcase(path, rel) if not recurse else
                                   fnmatch.fnmatchcase(file_name, name)):
                        full = posixpath.join(self.root, path)
                        found.append(Item(posixpath.relpath(full, relative) if relative else full))
        return found

    # What the compiler and the linker are handed past the include folders.

    def find_flags(self, command, args, v, folder, where):
        """Forced includes and include folders, in whatever command and
        variable their flags are written: the compile options of a target,
        of a folder, CMAKE_CXX_FLAGS, a property; and precompiled headers."""
        if command == "target_precompile_headers":
            names = [] if "REUSE_FROM" in args else [item for _, item in v.items(args[1:])
                                                      if item not in LINK_SCOPES]
            folders = []
        else:
            flags = flags_of(v.expand_leniently(arg) for arg in args)
            names = list(forced_includes(flags))
            folders = list(include_folder_flags(flags))
        for name in folders:
            self.place_include_folder(v, name, name, None, where)
        if not names:
            return
        if command in ("target_compile_options", "target_precompile_headers"):
            targets = [args[0]]
        elif command in ("set_target_properties", "set_property"):
            targets = [t for found, _, _ in self.properties(command, args, v) for t in found if t]
        else:
            targets = []
        self.forced += [([v.expand_leniently(t) for t in targets], folder, name, where) for name in names]

    def place_include_folder(self, v, written, item, folder, where):
        """Refuses an include folder in the source tree or above it, or one
        the check cannot place. folder: the CMake file's, for a relative
        path; None for a flag's (the compiler runs in the build folder)."""
        text = item if not isinstance(item, Unread) else v.expand_leniently(item)
        for each in genex_strings(text, strict=False):
            for one in split_list(each) if each else [each]:
                fault = self.folder_fault(one, folder)
                if fault:
                    self.faults.append(where.fault("an include folder %s%s: a target's include folder holds only "
                                                   "the rooms it may use (cmake/Project.cmake)" %
                                                   (shown(written, one) if one else written, fault)))

    def folder_fault(self, text, folder):
        """Why a folder the build is handed is not one of the build folder's
        nor the system's, or None."""
        if text is None or "${" in text or "\0" in text or "$<" in text:
            if text is not None:
                text = text.replace("\0", "$")
                if text.startswith(BUILD + "/") and "/.." not in text:
                    return None
            return " the check cannot place"
        base = posixpath.join(self.root, folder) if folder is not None else BUILD
        path = posixpath.normpath(posixpath.join(base, text))
        if path == BUILD or path.startswith(BUILD + "/"):
            return None
        if text.startswith(BUILD) or (folder is None and not posixpath.isabs(text)):
            return " that leaves the build folder"
        for each in {path, os.path.realpath(path).replace(os.sep, "/")}:
            if each == self.root or each.startswith(self.root + "/"):
                return " in the source tree"
            if self.root.startswith(each.rstrip("/") + "/"):
                return " that holds the source tree"
        return None

    # Files the build writes.

    def written_fault(self, v, written, folder, in_build):
        """The path in the source tree a file is written to, or None. A
        relative path lies in the folder's build folder (in_build) or its
        source folder; a path with a part the check cannot read is placed by
        what comes before that part."""
        text = v.expand_leniently(written)
        cut = min([i for i in (text.find("${"), text.find("$<")) if i >= 0], default=-1)
        if cut >= 0:
            text = text[:cut]
            if not text.startswith("/"):
                return None  # left to the check of the build
            text = posixpath.dirname(text) or "/"
        base = posixpath.join(BUILD if in_build else self.root, folder)
        path = posixpath.normpath(posixpath.join(base, text))
        if path == self.root or path.startswith(self.root + "/"):
            return posixpath.relpath(path, self.root)
        return None

    def place_written(self, v, written, folder, where, in_build=False):
        path = self.written_fault(v, written, folder, in_build)
        if path is not None:
            self.faults.append(where.fault("writes %s into the source tree: what the build makes lies in the "
                                           "build folder" % path))

    def read_file_command(self, args, v, folder, where):
        mode, rest = args[0], args[1:]
        room = self.floors.room_of(folder) if folder else None
        if mode in ("WRITE", "APPEND") and rest:
            self.place_written(v, rest[0], folder, where)
            text = v.substitute("".join(rest[1:]))
            if text is not None:
                self.texts.append((where, text, room))
        elif mode in ("GENERATE", "CONFIGURE"):
            for key, value in zip(rest, rest[1:]):
                if key == "OUTPUT":
                    self.place_written(v, value, folder, where, in_build=mode == "GENERATE")
                elif key == "CONTENT":
                    text = v.substitute(value)
                    if text is not None:
                        self.texts.append((where, text, room))
                elif key == "INPUT":
                    self.read_template(folder, v, value, where)
        elif mode in ("COPY", "INSTALL", "ARCHIVE_EXTRACT"):
            for key, value in zip(rest, rest[1:]):
                if key == "DESTINATION":
                    self.place_written(v, value, folder, where)
        elif mode in ("COPY_FILE", "RENAME", "DOWNLOAD", "CREATE_LINK") and len(rest) > 1:
            self.place_written(v, rest[1], folder, where)
            if mode == "CREATE_LINK" and not self.made_by_link_maker(where):
                self.faults.append(where.fault("makes a link %s to %s: the only links CMake makes are the "
                                               "include folders' (%s in %s)" %
                                               (rest[1], rest[0], LINK_MAKER[1], LINK_MAKER[0])))
        elif mode == "TOUCH":
            for one in rest:
                self.place_written(v, one, folder, where)

    @staticmethod
    def made_by_link_maker(where):
        """Whether a command runs in the function that makes the include
        folders, as cmake/Project.cmake writes it."""
        return bool(where.trail) and where.trail[-1].startswith("%s, %s:" % (LINK_MAKER[1], LINK_MAKER[0]))

    def read_template(self, folder, v, name, where):
        text = v.substitute(name)
        path = self.source_path(folder, text) if text is not None else None
        if path and os.path.isfile(os.path.join(self.root, path)):
            self.texts.append((Where(path), read(self.root, path), self.floors.room_of(path)))

    # With every target declared.

    def settle(self):
        """link_libraries() and the link options of a folder reach its
        targets; every link item is read or refused; every forced include of
        ours is refused."""
        for folder, written, item, where in self.folder_links:
            for target in self.targets_in(folder):
                self.links.append((target.name, written, item, "PRIVATE", where))
        # An IMPORTED target's files first: a link to it links them.
        imported = [link for link in self.links if self.target(link[0]) and self.target(link[0]).kind == "imported"]
        for link in imported + [link for link in self.links if link not in imported]:
            self.settle_link(*link)
        for forced in self.forced:
            self.settle_forced(*forced)

    def link_names(self, item, seen=()):
        """The targets of the tree a link item can name, every branch of its
        generator expressions taken, an IMPORTED target for the files it
        names; raises Unreadable for one the check cannot read."""
        if isinstance(item, Unread):
            raise Unreadable(item)
        names = [library_name(name) for text in genex_strings(item) for name in split_list(text)]
        out = []
        for name in (self.aliases.get(n, n) for n in names):
            target = self.targets.get(name)
            if target is None:
                continue
            if target.kind != "imported":
                out.append(name)
            elif name not in seen:
                for link in target.links:
                    out += self.link_names(link[0], tuple(seen) + (name,))
        return out

    def settle_link(self, owner, written, item, scope, where):
        target = self.target(owner)
        try:
            names = self.link_names(item)
        except Unreadable:
            names = None
        floors = self.floors
        if target is not None:
            if target.kind == "imported":
                target.links.append((item, scope, where, item if isinstance(item, Unread) else written))
            elif names is not None:
                target.links += [(name, scope, where, written) for name in names]
            elif target.room is not None and target.room not in TOP:
                self.faults.append(where.fault("%s of %s links %s, which the check cannot read: name the "
                                               "library, or set the variable in this file" %
                                               (target.name, floors.describe(target.room), written)))
        elif isinstance(owner, Unread):
            # A link the check cannot tell the target of: one that can reach
            # a room is refused.
            if names is None:
                self.faults.append(where.fault("%s, a target the check cannot read, links %s, which the check "
                                               "cannot read either" % (owner, written)))
            for name in names or []:
                self.faults.append(where.fault("%s, a target the check cannot read, links %s from %s" %
                                               (owner, shown(written, name),
                                                floors.place(self.targets[name].room))))

    def settle_forced(self, targets, folder, name, where):
        floors = self.floors
        found = [t for t in map(self.target, targets) if t]
        if found:
            users = [("%s of %s" % (t.name, floors.describe(t.room)), t.room) if t.room else ("every target", None)
                     for t in found if t.room not in TOP]
        else:
            room = floors.room_of(folder) if folder else None
            users = [] if room in TOP else [("every target of " + floors.describe(room), room) if room
                                            else ("every target", None)]
        for who, room in users:
            if name is None or "${" in name or "$<" in name:
                self.faults.append(where.fault("%s force-includes %s, which the check cannot read" %
                                               (who, name or "a file it does not name")))
                continue
            path = self.forced_path(name, folder)
            if path is None:
                continue  # a system or library header
            text = "%s force-includes %s" % (who, shown(name, path))
            fault = floors.faults_of_use(floors.room_of(path), room, text)
            self.faults.append(where.fault(fault or "%s from %s: a source names what it includes" %
                                           (text, floors.describe(floors.room_of(path)))))

    def forced_path(self, name, folder):
        """The file of ours a forced include names, or None."""
        bare = name[1:-1] if len(name) > 1 and name[0] + name[-1] in ("<>", '""') else name
        for base in (folder or "", ""):
            path = self.source_path(base, bare)
            if path is not None and os.path.exists(os.path.join(self.root, path)):
                return posixpath.normpath(os.path.relpath(os.path.realpath(os.path.join(self.root, path)),
                                                          os.path.realpath(self.root)).replace(os.sep, "/"))
        path = posixpath.normpath(bare)
        return path if self.floors.room_of(path) and not posixpath.isabs(bare) else None


# --- the source check --------------------------------------------------------

def check_links(tree):
    faults = []
    floors = tree.floors
    for target in sorted(tree.targets.values(), key=lambda t: t.where):
        room = target.room
        if room is None or room in TOP or target.kind == "imported":
            continue
        for name, scope, where, written in target.links:
            at = "%s of %s links %s" % (target.name, floors.describe(room), shown(written, name))
            fault = floors.faults_of_use(tree.targets[name].room, room, at)
            if fault:
                faults.append(where.fault(fault))
    return faults


def include_fault(floors, path, name, generated=False):
    """Why an include a file writes goes past the include folders, or None:
    by an absolute path, or by a ".." that climbs out of the file's room (in
    generated text, any ".."; and a name the build fills in)."""
    if generated and ("@" in name or "${" in name):
        return "by a name the build fills in"
    if posixpath.isabs(name):
        return "by an absolute path"
    parts = name.split("/")
    if ".." not in parts:
        return None
    if generated:
        return 'by a path with ".."'
    if ".." in itertools.dropwhile(lambda part: part == "..", parts):
        return 'by a path with ".." inside it'
    landing = posixpath.normpath(posixpath.join(posixpath.dirname(path), name))
    if landing.startswith("../") or floors.room_of(landing) != floors.room_of(path):
        return 'by a path whose ".." climbs out of %s' % floors.place(floors.room_of(path))
    return None


def check_sources(tree):
    """The includes of the C and C++ files, the generated text the check can
    read, the links of the tree and the files outside the rooms."""
    floors = tree.floors
    faults = []
    named = set().union(*(t.sources for t in tree.targets.values())) if tree.targets else set()
    # The source files, the files a target names, and every file of the
    # tree one of them includes whatever its name (an .inl, a .def), on and
    # on.
    queue = sorted({p for p in tree.files if SOURCE.match(p)} |
                   {p for p in named if os.path.isfile(os.path.join(tree.root, p))}, reverse=True)
    done = set()
    while queue:
        path = queue.pop()
        if path in done:
            continue
        done.add(path)
        if SOURCE.match(path) and floors.room_of(path) is None and path not in OUTSIDE_ALLOWED:
            faults.append("%s: a source file outside the rooms" % path)
        room = floors.room_of(path)
        for number, name, quoted in includes_of(read(tree.root, path)):
            why = include_fault(floors, path, name) if name else None
            if why:
                faults.append("%s:%d: includes %s %s: include a room's file by its path from the root"
                              % (path, number, name, why))
                continue
            if not name:
                continue
            beside = posixpath.normpath(posixpath.join(posixpath.dirname(path), name)) if quoted else None
            found = beside if beside and os.path.isfile(os.path.join(tree.root, beside)) else posixpath.normpath(name)
            if os.path.isfile(os.path.join(tree.root, found)) and found not in done:
                queue.append(found)
            # A file of a room that no target of its room compiles (a
            # header only rooms above include) is of its room still.
            there = floors.room_of(found)
            if room is not None and room not in TOP and there is not None:
                fault = floors.faults_of_use(there, room, "%s:%d: includes %s" % (path, number, name),
                                             floors.describe(room))
                if fault:
                    faults.append(fault)
    for where, text, room in tree.texts:
        for number, name, quoted in includes_of(text):
            why = include_fault(floors, "", name, generated=True) if name else None
            if why:
                faults.append(where.fault("generated text includes %s %s (line %d of the text): the compiler "
                                          "finds that past the include folders" % (name, why, number)))
    for link in tree.symlinks:
        real = os.path.relpath(os.path.realpath(os.path.join(tree.root, link)),
                               os.path.realpath(tree.root)).replace(os.sep, "/")
        there = None if real.startswith("../") else floors.room_of(real)
        here = floors.room_of(link)
        if (here is not None and real.startswith("../")) or (there != here and not real.startswith("../")):
            faults.append("%s: a link to %s (%s): the files of a room lie in it" %
                          (link, real if not real.startswith("../") else "a place outside the tree",
                           floors.place(there)))
    return faults


# --- the check of the build --------------------------------------------------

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
    for path in sorted(p for p in tree.files if SOURCE.match(p) and tree.floors.room_of(p) == room):
        for number, line in enumerate(read(tree.root, path).split("\n"), 1):
            if pattern.search(line):
                if "extern" in line:
                    return "%s:%d" % (path, number)
                first = first or "%s:%d" % (path, number)
    return first


def room_libraries(tree, build):
    """(target, library file) of every room's library in the build, the
    shared or the static one (the newer, when a build folder holds both)."""
    found, faults = [], []
    for target in sorted(tree.targets.values(), key=lambda t: t.name):
        if target.kind != "library" or target.room is None or target.room in TOP:
            continue
        files = [f for f in (os.path.join(build, target.folder, "lib%s.%s" % (target.name, kind))
                             for kind in ("so", "a")) if os.path.isfile(f)]
        if not files:
            faults.append("%s: %s of %s is not built (run the check after the build)" %
                          (os.path.join(build, target.folder, "lib%s.so" % target.name), target.name,
                           tree.floors.describe(target.room)))
            continue
        found.append((target, max(files, key=os.path.getmtime)))
    return found, faults


def check_symbols(tree, libraries):
    """A symbol a room's library takes and another room's library defines
    comes from a room below."""
    floors = tree.floors
    faults = []
    room_of_file = {path: target.room for target, path in libraries}
    lines = []
    # One nm for every library of a kind: it loads the linkers' plug-ins each
    # time it starts.
    for flags, files in ((["-D"], [p for p in room_of_file if p.endswith(".so")]),
                         (["-g"], [p for p in room_of_file if p.endswith(".a")])):
        if files:
            out = subprocess.run(["nm", "-A", "-P"] + flags + files, capture_output=True, text=True)
            if out.returncode != 0:
                faults.append("nm cannot read the room libraries: %s" % out.stderr.strip())
            lines += out.stdout.splitlines()
    line_form = re.compile(r"^(.*?)(?:\[(.*)\])?: (\S+) (\S)")
    defined = {}  # symbol -> {room: library}, strong definitions
    weak_or_strong = {}  # symbol -> rooms
    undefined = []  # (room, library, member, symbol)
    for line in lines:
        m = line_form.match(line)
        if not m or m.group(1) not in room_of_file:
            continue
        room, library = room_of_file[m.group(1)], m.group(1)
        member, symbol, kind = m.group(2), m.group(3), m.group(4)
        if kind in DEFINED:
            weak_or_strong.setdefault(symbol, set()).add(room)
            if kind in STRONG:
                defined.setdefault(symbol, {}).setdefault(room, library)
        elif kind in "Uwv":
            undefined.append((room, library, member, symbol))
    reaching, seen = [], set()
    for room, library, member, symbol in undefined:
        if symbol not in defined or (room, symbol) in seen:
            continue  # no room defines it: Qt, the C and C++ libraries, SQLite, libpq
        if any(floors.below(there, room) for there in weak_or_strong[symbol]):
            continue
        seen.add((room, symbol))
        reaching.append((room, library, member, symbol))
    names = demangle(sorted({r[3] for r in reaching}))
    for room, library, member, symbol in reaching:
        demangled = names.get(symbol, symbol)
        owner = sorted(defined[symbol].items(), key=lambda item: floors.level[item[0]])[0]
        text = "%s%s: %s uses %s, which %s defines (%s), %s it" % (
            library, "(%s)" % member if member else "", floors.describe(room), demangled,
            floors.describe(owner[0]), owner[1], floors.relation(owner[0], room))
        where = named_in(tree, room, demangled)
        if where:
            text += "; named in %s" % where
        faults.append(text)
    return faults


OBJECT = re.compile(r"^(\S.*): #deps \d+")
OBJECT_TARGET = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")


def check_reads(tree, build):
    """An object of a room's target was compiled from files of its own room
    and of the rooms below it that the target links; the precompiled header
    from no file of a room."""
    floors = tree.floors
    try:
        out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    except OSError as error:
        out = subprocess.CompletedProcess([], 1, "", str(error))
    if out.returncode != 0 or "#deps" not in out.stdout:
        return ["%s: Ninja keeps no record of the files the objects were compiled from (%s): run the check "
                "on a Ninja build folder after the build" % (build, out.stderr.strip() or "none")]
    root = os.path.realpath(tree.root)
    built = os.path.realpath(build)
    faults, seen, target, allowed = [], set(), None, None
    for line in out.stdout.splitlines():
        m = OBJECT.match(line)
        if m:
            target, allowed = None, None
            name = OBJECT_TARGET.search(m.group(1))
            found = tree.targets.get(name.group(1)) if name else None
            if found is not None and found.room not in TOP and os.path.exists(os.path.join(build, m.group(1))):
                target, obj = found, m.group(1)
                allowed = {found.room} | {tree.targets[n].room for n in linked(tree.targets, found)}
            continue
        if target is None or not line.strip():
            continue
        read_path = os.path.realpath(os.path.join(built, line.strip()))
        if read_path.startswith(built + os.sep) or not read_path.startswith(root + os.sep):
            continue  # made by the build, or the system's
        rel = os.path.relpath(read_path, root).replace(os.sep, "/")
        there = floors.room_of(rel)
        room = target.room
        if (target.name, rel) in seen:
            continue
        if room is None:
            if there is None and rel in OUTSIDE_ALLOWED:
                continue
            fault = "%s (%s, which every target shares) was compiled from %s of %s: it holds only what every " \
                    "room may use" % (obj, target.name, rel, floors.place(there))
        else:
            who = "%s (%s of %s) was compiled from %s" % (obj, target.name, floors.describe(room), rel)
            fault = floors.faults_of_use(there, room, who)
            if fault is None and there not in allowed:
                fault = "%s of %s, whose library %s does not link" % (who, floors.describe(there), target.name)
            if fault:
                fault += ": past the include folders (an absolute path, a \"..\", a link, a forced include or " \
                         "a file the build wrote)"
        if fault:
            seen.add((target.name, rel))
            faults.append(fault)
    return faults


def check_build(tree, build):
    libraries, faults = room_libraries(tree, build)
    return faults + check_symbols(tree, libraries) + check_reads(tree, build), len(libraries)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (default: the one this script lies in)")
    parser.add_argument("--libraries", metavar="BUILD",
                        help="check the build in BUILD (its room libraries and what its objects were compiled "
                             "from) instead of the sources")
    args = parser.parse_args(argv)
    root = os.path.realpath(args.root)
    tree = Tree(root)
    if args.libraries:
        faults, count = check_build(tree, os.path.abspath(args.libraries))
        if faults:
            print("The layer check of the build failed: a room's library and objects use only its own room "
                  "and the rooms below it.")
            print("\n".join(faults))
            return 1
        print("The layer check of the build passed: %d room libraries, no symbol and no file read reaches "
              "upward or sideways." % count)
        return 0
    faults = list(dict.fromkeys(tree.faults + check_links(tree) + check_sources(tree)))
    if faults:
        print("The layer check failed: a room includes and links only itself and the rooms below it.")
        print("\n".join(faults))
        return 1
    print("The layer check passed: %d rooms, no link, include folder, forced include or generated file runs "
          "past the rule the compiler keeps." % len(tree.floors.level))
    return 0


if __name__ == "__main__":
    sys.exit(main())
