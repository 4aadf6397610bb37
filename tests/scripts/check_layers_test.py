#!/usr/bin/env python3
"""The layer check (scripts/check-layers.py) against small made-up trees: a
tree that keeps the rule (and links and sets options the way the real
CMakeLists files do) passes, and each way around the rule fails with a line
naming the file and the fault: an include in angle brackets, by a relative
path, in a file of another name a source includes, in another spelling of
the directive, through an include folder; a file not in git; the order
inside components/; a forced include; a link upward, written out, through a
variable, a property, an alias, a generator expression or a link flag; a
link or CMake code the check cannot read; an include of a room not linked; a
symbol reaching up. The real tree passes, its built libraries too.

    check_layers_test.py [MadeUpTrees|RealTree]

VEDARUD_BUILD_DIR names the real build folder (its libraries are checked
when it is given); CXX and AR the compiler and archiver of the made-up
libraries.
"""

import contextlib
import importlib.util
import io
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE_ROOT, "scripts", "check-layers.py")

# A tree that keeps the rule: components' parts in their order, services/ on
# db (PUBLIC) and ui (PRIVATE), shell/ on services/.
TREE = {
    "CMakeLists.txt": "project(madeup)\n",
    "components/base/CMakeLists.txt":
        "vedarud_add_library(vedarud_base\n"
        "  SOURCES decimal.cpp decimal.h\n"
        "  PUBLIC_LIBS Qt6::Core)\n",
    "components/base/decimal.h": "#pragma once\nint decimal_places();\n",
    "components/base/decimal.cpp":
        '#include "components/base/decimal.h"\n\nint decimal_places() { return 4; }\n',
    "components/db/CMakeLists.txt":
        "vedarud_add_library(vedarud_db\n"
        "  SOURCES connection.cpp connection.h\n"
        "  PUBLIC_LIBS vedarud_base Qt6::Sql)\n"
        "# The loader and libraries outside the rooms, some only for one compiler.\n"
        "target_link_libraries(vedarud_db PRIVATE ${CMAKE_THREAD_LIBS_INIT} $<$<CXX_COMPILER_ID:Clang>:SQLite::SQLite3>)\n"
        "target_compile_options(vedarud_db PRIVATE -Wall $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)\n",
    "components/db/connection.h": '#pragma once\n#include "components/base/decimal.h"\nint connection_open();\n',
    "components/db/connection.cpp":
        '#include "components/db/connection.h"\n#include "connection.inl"\n\n'
        "int connection_open() { return decimal_places(); }\n",
    # A part of a source kept in a file of its own, and an include of a
    # generated file the build makes.
    "components/db/connection.inl": '/* Shared with connection.cpp. */\n#include "components/base/decimal.h"\n'
                                    '#if __has_include("connectiontable.inc")\n#include "connectiontable.inc"\n#endif\n',
    "components/ui/CMakeLists.txt":
        "# Every source of this folder.\n"
        "file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)\n"
        "vedarud_add_library(vedarud_ui\n"
        "  SOURCES ${ui_sources}\n"
        "  PUBLIC_LIBS vedarud_base Qt6::Widgets)\n",
    "components/ui/messagebox.h": "#pragma once\nint message_box(const char *text);\n",
    "components/ui/messagebox.cpp":
        '#include "components/ui/messagebox.h"\n#include <components/base/decimal.h>\n\n'
        "int message_box(const char *text) { return text ? decimal_places() : 0; }\n",
    "components/grid/CMakeLists.txt":
        "set(grid_libs vedarud_db)\n"
        "if(NOT GRID_WITHOUT_MESSAGES)\n"
        "  list(APPEND grid_libs vedarud_ui)\n"
        "endif()\n"
        "vedarud_add_library(vedarud_grid\n"
        "  SOURCES flexgrid.cpp flexgrid.h\n"
        "  PUBLIC_LIBS ${grid_libs})\n",
    "components/grid/flexgrid.h": '#pragma once\n#include "components/db/connection.h"\nint grid_rows();\n',
    "components/grid/flexgrid.cpp":
        '#include "components/grid/flexgrid.h"\n#include "components/ui/messagebox.h"\n\n'
        'int grid_rows() { return connection_open() + message_box("rows"); }\n',
    "components/report/CMakeLists.txt":
        "vedarud_add_library(vedarud_report\n"
        "  SOURCES report.cpp report.h\n"
        "  PUBLIC_LIBS vedarud_db vedarud_ui)\n",
    "components/report/report.h": "#pragma once\nint report_pages();\n",
    "components/report/report.cpp":
        '#include "components/report/report.h"\n#include "../db/connection.h"\n\n'
        "int report_pages() { return connection_open(); }\n",
    "services/CMakeLists.txt":
        "file(GLOB services_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)\n"
        "vedarud_add_library(vedarud_services\n"
        "  SOURCES ${services_sources}\n"
        "  PUBLIC_LIBS vedarud_db\n"
        "  PRIVATE_LIBS vedarud_ui ${CMAKE_DL_LIBS})\n",
    "services/openers.h": "#pragma once\nint open_window(const char *name);\n",
    "services/openers.cpp":
        '#include "services/openers.h"\n#include "components/db/connection.h"\n#include "components/ui/messagebox.h"\n\n'
        "int open_window(const char *name) { return connection_open() + message_box(name); }\n",
    "shell/CMakeLists.txt":
        "file(GLOB shell_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)\n"
        "vedarud_add_library(vedarud_shell\n"
        "  SOURCES ${shell_sources}\n"
        "  PUBLIC_LIBS vedarud_services)\n",
    "shell/mainwindow.h": "#pragma once\nint show_main_window();\n",
    "shell/mainwindow.cpp":
        '#include "shell/mainwindow.h"\n#include "services/openers.h"\n#include <components/base/decimal.h>\n\n'
        "int shell_started = 0;\n"
        'int show_main_window() { shell_started = decimal_places(); return open_window("main"); }\n',
    # Tests may use every room, force-include its headers too; build folders
    # are not read.
    "tests/CMakeLists.txt":
        "vedarud_add_test(shell_test\n"
        "  SOURCES shell/mainwindow_test.cpp\n"
        "  LIBS vedarud_shell vedarud_grid GTest::gtest_main)\n"
        "target_compile_options(shell_test PRIVATE -include shell/mainwindow.h)\n",
    "tests/shell/mainwindow_test.cpp": '#include "shell/mainwindow.h"\n#include "components/grid/flexgrid.h"\n',
    "build-old/services/stale.cpp": '#include "shell/mainwindow.h"\n',
}

LIBRARIES = {
    "components/base": "vedarud_base",
    "components/db": "vedarud_db",
    "components/ui": "vedarud_ui",
    "components/grid": "vedarud_grid",
    "components/report": "vedarud_report",
    "services": "vedarud_services",
    "shell": "vedarud_shell",
}


def prepend(text):
    return lambda old: text + old


def append(text):
    return lambda old: old + text


class symlink(str):
    """A new file that is a symbolic link to the given path."""

    def __call__(self, old):
        return self


def lines(path):
    return TREE[path].count("\n")


def new(text):
    return lambda old: text


SERVICES = "services/CMakeLists.txt"


def services_cmake(text):
    """Lines added to the end of services/CMakeLists.txt, and where the nth
    of them lies."""
    return {SERVICES: append(text)}


def services_line(n=1):
    return "%s:%d: " % (SERVICES, lines(SERVICES) + n)


def upward_link(written, n=1):
    """The fault of an upward link of vedarud_services, on the nth added
    line, with the item as written."""
    shown = "vedarud_shell" if written == "vedarud_shell" else "%s (vedarud_shell)" % written
    return [services_line(n) + "vedarud_services of services/ (level 5) links %s from shell/" % shown, "above it"]


def unreadable_link(written, n=1):
    return [services_line(n) + "vedarud_services of services/ (level 5) links %s, which the check cannot read" % written]


def forced(who, name, n=1, path=None):
    shown = name if path is None else "%s (%s)" % (name, path)
    return [services_line(n) + "%s force-includes %s from shell/ (level 11), above" % (who, shown)]


# One way around the rule per row: the changes to the tree (a function of the
# file's old text, None for a new file), whether the new files stay out of
# git, whether it is the built libraries that show the fault, and the texts
# the failure must show.
BYPASSES = [
    ("include in angle brackets",
     {"services/openers.cpp": prepend("#include <shell/mainwindow.h>\n")}, False, False,
     ["services/openers.cpp:1: includes shell/mainwindow.h from shell/", "above services/"]),
    ("include by a relative path",
     {"services/openers.cpp": prepend('#include "../shell/mainwindow.h"\n')}, False, False,
     ["services/openers.cpp:1: includes ../shell/mainwindow.h (shell/mainwindow.h) from shell/", "above services/"]),
    ("relative include into a room above by a room's own path",
     {"services/openers.cpp": prepend('#include "services/../shell/mainwindow.h"\n')}, False, False,
     ["services/openers.cpp:1: includes services/../shell/mainwindow.h (shell/mainwindow.h) from shell/"]),
    ("include by a macro",
     {"services/openers.cpp": prepend('#define MAIN_WINDOW "shell/mainwindow.h"\n#include MAIN_WINDOW\n')},
     False, False,
     ["services/openers.cpp:2: an include by a macro, which the check cannot follow"]),
    ("include through an include folder of a room above",
     {"services/CMakeLists.txt":
      append("target_include_directories(vedarud_services PRIVATE ${PROJECT_SOURCE_DIR}/shell)\n"),
      "services/openers.cpp": prepend('#include "mainwindow.h"\n')},
     False, False,
     ["services/openers.cpp:1: includes mainwindow.h (shell/mainwindow.h) from shell/", "above services/"]),
    ("include through a symbolic link into a room above",
     {"services/window.h": symlink("../shell/mainwindow.h"),
      "services/openers.cpp": prepend('#include "services/window.h"\n')},
     False, False,
     ["services/openers.cpp:1: includes services/window.h (shell/mainwindow.h) from shell/", "above services/"]),
    ("file not added to git",
     {"services/later.cpp": lambda old: '#include "services/openers.h"\n#include "shell/mainwindow.h"\n'}, True, False,
     ["services/later.cpp:2: includes shell/mainwindow.h from shell/", "above services/"]),
    ("components/db/ includes components/grid/",
     {"components/db/connection.cpp": prepend('#include "components/grid/flexgrid.h"\n')}, False, False,
     ["components/db/connection.cpp:1: includes components/grid/flexgrid.h from components/grid/",
      "above components/db/"]),
    ("components/grid/ includes its sibling components/report/",
     {"components/grid/flexgrid.cpp": prepend('#include "components/report/report.h"\n')}, False, False,
     ["components/grid/flexgrid.cpp:1: includes components/report/report.h from components/report/",
      "beside components/grid/"]),
    ("components/ui/ includes its sibling components/db/",
     {"components/ui/messagebox.cpp": prepend("#include <components/db/connection.h>\n")}, False, False,
     ["components/ui/messagebox.cpp:1: includes components/db/connection.h from components/db/",
      "beside components/ui/"]),
    ("link upward by target_link_libraries",
     {"services/CMakeLists.txt": append("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n")},
     False, False,
     ["services/CMakeLists.txt:%d: vedarud_services of services/" % (lines("services/CMakeLists.txt") + 1),
      "links vedarud_shell from shell/", "above it"]),
    ("link upward in the library's own declaration",
     {"components/ui/CMakeLists.txt":
      lambda old: old.replace("PUBLIC_LIBS vedarud_base", "PUBLIC_LIBS vedarud_base\n  PRIVATE_LIBS vedarud_grid")},
     False, False,
     ["components/ui/CMakeLists.txt:3: vedarud_ui of components/ui/", "links vedarud_grid from components/grid/",
      "above it"]),
    ("include of a room the library does not link",
     {"shell/mainwindow.cpp": prepend('#include "components/grid/flexgrid.h"\n')}, False, False,
     ["shell/mainwindow.cpp:1: includes components/grid/flexgrid.h from components/grid/",
      "vedarud_shell does not link a library of components/grid/"]),
    ("include of a room linked only PRIVATE by a library below",
     {"shell/mainwindow.cpp": prepend('#include "components/ui/messagebox.h"\n')}, False, False,
     ["shell/mainwindow.cpp:1: includes components/ui/messagebox.h from components/ui/",
      "vedarud_shell does not link a library of components/ui/"]),
    ("extern variable reaching up",
     {"services/openers.cpp": append("\nextern int shell_started;\nint opened_after_start() { return shell_started; }\n")},
     False, True,
     ["libvedarud_services.a(", "services/ (level", "uses shell_started, which shell/ (level",
      "libvedarud_shell.a), above it",
      "named in services/openers.cpp:%d" % (lines("services/openers.cpp") + 2)]),
    ("function declared by hand, reaching up to a sibling",
     {"components/grid/flexgrid.cpp": append("\nint report_pages();\nint grid_pages() { return report_pages(); }\n")},
     False, True,
     ["libvedarud_grid.a(", "components/grid/ (level", "uses report_pages(), which components/report/ (level",
      "beside it", "named in components/grid/flexgrid.cpp:%d" % (lines("components/grid/flexgrid.cpp") + 2)]),
    # Includes the check must read wherever they are written: in a file
    # of any name a source includes (on and on), and in every spelling of
    # the directive.
    ("include in an .inl file a source includes",
     {"services/openers.inl": new('#include "shell/mainwindow.h"\n'),
      "services/openers.cpp": prepend('#include "services/openers.inl"\n')}, False, False,
     ["services/openers.inl:1: includes shell/mainwindow.h from shell/", "above services/"]),
    ("include two files deep, in files of other names",
     {"services/parts/steps.txt": new('// Steps of the openers.\n#include "../more.def"\n'),
      "services/more.def": new('\n#include <shell/mainwindow.h>\n'),
      "services/openers.cpp": prepend('#include "parts/steps.txt"\n')}, False, False,
     ["services/more.def:2: includes shell/mainwindow.h from shell/", "above services/"]),
    ("include in a header a test includes",
     {"services/later.inl": new('#include "shell/mainwindow.h"\n'),
      "tests/shell/mainwindow_test.cpp": append('#include "services/later.inl"\n')}, False, False,
     ["services/later.inl:1: includes shell/mainwindow.h from shell/", "above services/"]),
    ("include in a template the build makes a header of",
     dict(services_cmake("configure_file(version.h.in ${CMAKE_CURRENT_BINARY_DIR}/version.h)\n"),
          **{"services/version.h.in": new('#define OPENERS_VERSION "@PROJECT_VERSION@"\n#include "shell/mainwindow.h"\n')}),
     False, False, ["services/version.h.in:2: includes shell/mainwindow.h from shell/", "above services/"]),
    ("include behind a comment",
     {"services/openers.cpp": prepend('# /* the main window */ include "shell/mainwindow.h"\n')}, False, False,
     ["services/openers.cpp:1: includes shell/mainwindow.h from shell/"]),
    ("include split by a line splice",
     {"services/openers.cpp": prepend('#inc\\\nlude "shell/mainwindow.h"\n')}, False, False,
     ["services/openers.cpp:1: includes shell/mainwindow.h from shell/"]),
    ("include by the digraph of #",
     {"services/openers.cpp": prepend('%:include "shell/mainwindow.h"\n')}, False, False,
     ["services/openers.cpp:1: includes shell/mainwindow.h from shell/"]),
    ("#import",
     {"services/openers.cpp": prepend('#import "shell/mainwindow.h"\n')}, False, False,
     ["services/openers.cpp:1: includes shell/mainwindow.h from shell/"]),
    ("include after a comment that a string seems to open",
     {"services/openers.cpp": append('const char *pattern = "/*";\n#include "shell/mainwindow.h"\n'
                                     'const char *close = "*/";\n')}, False, False,
     ["services/openers.cpp:%d: includes shell/mainwindow.h from shell/" % (lines("services/openers.cpp") + 2)]),
    # Include folders the CMake files give in other ways than
    # target_include_directories.
    ("include through an include folder set as a property",
     dict(services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY INCLUDE_DIRECTORIES\n"
                         "  ${PROJECT_SOURCE_DIR}/shell)\n"),
          **{"services/openers.cpp": prepend('#include "mainwindow.h"\n')}), False, False,
     ["services/openers.cpp:1: includes mainwindow.h (shell/mainwindow.h) from shell/", "above services/"]),
    ("include through an include folder in the compile flags",
     dict(services_cmake("target_compile_options(vedarud_services PRIVATE -I${PROJECT_SOURCE_DIR}/shell)\n"),
          **{"services/openers.cpp": prepend('#include "mainwindow.h"\n')}), False, False,
     ["services/openers.cpp:1: includes mainwindow.h, which no include folder the check reads finds",
      "shell/mainwindow.h of shell/ (level 11), above services/"]),
    # Forced includes: an include no source writes.
    ("forced include in target_compile_options",
     services_cmake("target_compile_options(vedarud_services PRIVATE -include shell/mainwindow.h)\n"), False, False,
     forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include by -include= and the full path",
     services_cmake('target_compile_options(vedarud_services PRIVATE "-include=${PROJECT_SOURCE_DIR}/shell/mainwindow.h")\n'),
     False, False,
     ["(shell/mainwindow.h) from shell/ (level 11), above", services_line() + "vedarud_services of services/"]),
    ("forced include by --include in add_compile_options",
     services_cmake("add_compile_options(--include shell/mainwindow.h)\n"), False, False,
     forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include in CMAKE_CXX_FLAGS",
     services_cmake('set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} -Wall -include shell/mainwindow.h")\n'), False, False,
     forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include appended to CMAKE_CXX_FLAGS",
     services_cmake('string(APPEND CMAKE_CXX_FLAGS " -includeshell/mainwindow.h")\n'), False, False,
     forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include in the COMPILE_OPTIONS property",
     services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY COMPILE_OPTIONS\n"
                    "  -include shell/mainwindow.h)\n"), False, False,
     forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include in the folder's COMPILE_OPTIONS",
     services_cmake('set_directory_properties(PROPERTIES COMPILE_OPTIONS "-include;shell/mainwindow.h")\n'),
     False, False,
     forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include in a generator expression",
     services_cmake('target_compile_options(vedarud_services PRIVATE\n'
                    '  "$<$<CONFIG:Debug>:SHELL:-Xclang -include -Xclang shell/mainwindow.h>")\n'), False, False,
     forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include through the preprocessor's own flag",
     services_cmake("target_compile_options(vedarud_services PRIVATE -Wp,-include,shell/mainwindow.h)\n"), False, False,
     forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    ("forced include as a precompiled header",
     services_cmake("target_precompile_headers(vedarud_services PRIVATE <shell/mainwindow.h>)\n"), False, False,
     forced("vedarud_services of services/ (level 5)", "<shell/mainwindow.h>", path="shell/mainwindow.h")),
    ("forced include set for the whole tree",
     {"CMakeLists.txt": append("add_compile_options(-include shell/mainwindow.h)\n")}, False, False,
     ["CMakeLists.txt:2: every target force-includes shell/mainwindow.h from shell/ (level 11)"]),
    ("forced include of a header of the room itself",
     services_cmake("target_compile_options(vedarud_services PRIVATE -include services/openers.h)\n"), False, False,
     [services_line() + "vedarud_services of services/ (level 5) force-includes services/openers.h from services/",
      "the check reads only the includes a source writes"]),
    ("forced include the check cannot read",
     services_cmake("target_compile_options(vedarud_services PRIVATE -include ${WINDOW_HEADER})\n"), False, False,
     [services_line() + "vedarud_services of services/ (level 5) force-includes ${WINDOW_HEADER}, "
      "which the check cannot read"]),
    # Links the check must read: through variables, link_libraries(),
    # properties, aliases, generator expressions and link flags.
    ("link upward through a variable",
     services_cmake("set(shell_libs vedarud_shell)\n"
                    "target_link_libraries(vedarud_services PRIVATE ${shell_libs})\n"), False, False,
     upward_link("${shell_libs}", 2)),
    ("link upward through a variable one branch sets",
     services_cmake("set(window_libs vedarud_db)\n"
                    "if(WIN32)\n"
                    "  list(APPEND window_libs vedarud_shell)\n"
                    "endif()\n"
                    "target_link_libraries(vedarud_services PRIVATE ${window_libs})\n"), False, False,
     upward_link("${window_libs}", 5)),
    ("link upward through a variable in the library's own declaration",
     {SERVICES: lambda old: "set(services_extra vedarud_shell)\n" +
      old.replace("PRIVATE_LIBS vedarud_ui", "PRIVATE_LIBS vedarud_ui ${services_extra}")}, False, False,
     ["services/CMakeLists.txt:3: vedarud_services of services/ (level 5) links ${services_extra} (vedarud_shell)"]),
    ("link upward by link_libraries()",
     services_cmake("link_libraries(vedarud_shell)\n"), False, False, upward_link("vedarud_shell")),
    ("link upward by the LINK_LIBRARIES property",
     services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY LINK_LIBRARIES vedarud_shell)\n"),
     False, False, upward_link("vedarud_shell")),
    ("link upward by the INTERFACE_LINK_LIBRARIES property",
     services_cmake("set_target_properties(vedarud_services PROPERTIES INTERFACE_LINK_LIBRARIES vedarud_shell)\n"),
     False, False, upward_link("vedarud_shell")),
    ("link upward by an alias",
     dict(services_cmake("target_link_libraries(vedarud_services PRIVATE vedarud::shell)\n"),
          **{"shell/CMakeLists.txt": append("add_library(vedarud::shell ALIAS vedarud_shell)\n")}), False, False,
     upward_link("vedarud::shell")),
    ("link upward by a link flag",
     services_cmake("target_link_libraries(vedarud_services PRIVATE -lvedarud_shell)\n"), False, False,
     upward_link("-lvedarud_shell")),
    ("code of a room above taken in as objects",
     services_cmake("target_sources(vedarud_services PRIVATE $<TARGET_OBJECTS:vedarud_shell>)\n"), False, False,
     upward_link("$<TARGET_OBJECTS:vedarud_shell>")),
    ("link upward by the library's file",
     services_cmake("target_link_libraries(vedarud_services PRIVATE ${CMAKE_BINARY_DIR}/shell/libvedarud_shell.a)\n"),
     False, False, ["links ${CMAKE_BINARY_DIR}/shell/libvedarud_shell.a (vedarud_shell) from shell/", "above it"]),
] + [
    ("link upward by the generator expression " + item,
     services_cmake("target_link_libraries(vedarud_services PRIVATE %s)\n" % item), False, False, upward_link(item))
    for item in ["$<$<CONFIG:Debug>:vedarud_shell>", "$<TARGET_NAME:vedarud_shell>", "$<LINK_ONLY:vedarud_shell>",
                 "$<BUILD_INTERFACE:vedarud_shell>", "$<IF:$<CONFIG:Debug>,vedarud_db,vedarud_shell>",
                 "$<LINK_LIBRARY:WHOLE_ARCHIVE,vedarud_shell>", "$<TARGET_FILE:vedarud_shell>",
                 "$<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:Clang>>:vedarud_$<IF:1,shell,db>>"]
] + [
    ("link the check cannot read: a variable set in another file",
     dict(services_cmake("target_link_libraries(vedarud_services PRIVATE ${SHELL_LIBS})\n"),
          **{"CMakeLists.txt": append("set(SHELL_LIBS vedarud_shell)\n")}), False, False,
     unreadable_link("${SHELL_LIBS}")),
    ("link the check cannot read: a computed variable",
     services_cmake("string(TOLOWER VEDARUD_SHELL shell_lib)\n"
                    "target_link_libraries(vedarud_services PRIVATE ${shell_lib})\n"), False, False,
     unreadable_link("${shell_lib}", 2)),
    ("link the check cannot read: a CMake variable the tree sets",
     {"CMakeLists.txt": append("set(CMAKE_DL_LIBS vedarud_shell)\n")}, False, False,
     ["services/CMakeLists.txt:2: vedarud_services of services/ (level 5) links ${CMAKE_DL_LIBS}, "
      "which the check cannot read"]),
] + [
    ("link the check cannot read: the generator expression " + item,
     services_cmake("target_link_libraries(vedarud_services PRIVATE %s)\n" % item), False, False,
     unreadable_link(item))
    for item in ["$<TARGET_PROPERTY:vedarud_db,SHELL_LIBRARY>", "$<LOWER_CASE:VEDARUD_SHELL>",
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:SHELL_LIBRARY>>"]
] + [
    ("link upward from a target the check cannot read",
     services_cmake("function(link_later target)\n"
                    "  target_link_libraries(${target} PRIVATE vedarud_shell)\n"
                    "endfunction()\n"
                    "link_later(vedarud_services)\n"), False, False,
     [services_line(2) + "${target}, a target the check cannot read, links vedarud_shell from shell/"]),
    ("link upward in a CMake file the folder includes",
     dict(services_cmake("include(links.cmake)\n"),
          **{"services/links.cmake": new("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n")}),
     False, False,
     ["services/links.cmake:1: vedarud_services of services/ (level 5) links vedarud_shell from shell/"]),
    ("CMake code outside the rooms",
     dict(services_cmake("include(${PROJECT_SOURCE_DIR}/cmake/links.cmake)\n"),
          **{"cmake/links.cmake": new("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n")}),
     False, False,
     [services_line() + "includes the CMake file cmake/links.cmake, which lies outside the rooms"]),
    ("CMake code made while it runs",
     services_cmake('cmake_language(EVAL CODE "target_link_libraries(vedarud_services PRIVATE vedarud_shell)")\n'),
     False, False, [services_line() + "runs CMake code the check cannot read (cmake_language)"]),
    ("link upward after a bracket argument that holds a parenthesis",
     services_cmake("message(STATUS [[(]])\n"
                    "target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n"), False, False,
     upward_link("vedarud_shell", 2)),
    ("link upward after a bracket comment on its line",
     services_cmake("#[[ The window's libraries. ]] target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n"),
     False, False, upward_link("vedarud_shell")),
]


def load_check():
    spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


CHECK = load_check()


def run(*args):
    """The check's exit code and what it printed."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        code = CHECK.main(list(args))
    return code, out.getvalue()


def git(root, *args):
    subprocess.run(["git", "-C", root, "-c", "user.name=layers", "-c", "user.email=layers@localhost"] + list(args),
                   check=True, capture_output=True)


class MadeUpTrees(unittest.TestCase):
    def make(self, changes=None, untracked=False):
        root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, root)
        files = dict(TREE)
        new = {}
        for path, change in (changes or {}).items():
            if path in files:
                files[path] = change(files[path])
            else:
                new[path] = change(None)
        if not untracked:
            files.update(new)
        self.write(root, files)
        if untracked:
            git(root, "init", "-q")
            git(root, "add", "-A")
            git(root, "commit", "-q", "-m", "tree")
            self.write(root, new)
        return root

    @staticmethod
    def write(root, files):
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            if isinstance(text, symlink):
                os.symlink(str(text), full)
                continue
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    @staticmethod
    def compile(root, build, folders):
        """Compiles each room's sources into its static library, where the
        build puts it."""
        cxx = os.environ.get("CXX") or "c++"
        ar = os.environ.get("AR") or "ar"
        for folder in folders:
            out = os.path.join(build, folder)
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            objects = []
            for source in sorted(os.listdir(os.path.join(root, folder))):
                if source.endswith(".cpp"):
                    obj = os.path.join(out, source + ".o")
                    subprocess.run([cxx, "-c", "-I", root, "-o", obj, os.path.join(root, folder, source)],
                                   check=True)
                    objects.append(obj)
            subprocess.run([ar, "rcs", os.path.join(out, "lib%s.a" % LIBRARIES[folder])] + objects, check=True)

    @classmethod
    def setUpClass(cls):
        # The libraries of the unchanged tree, built once; a tree copies them
        # and builds again only the rooms it changes.
        cls.built = tempfile.mkdtemp(prefix="layers-built-")
        MadeUpTrees.write(cls.built, TREE)
        cls.compile(cls.built, os.path.join(cls.built, "build"), LIBRARIES)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.built)

    def build(self, root, changes=None):
        build = os.path.join(root, "build")
        shutil.copytree(os.path.join(self.built, "build"), build)
        changed = {CHECK.room_of(path) for path in (changes or {})}
        self.compile(root, build, [folder for folder in LIBRARIES if folder in changed])
        return build

    def test_a_tree_that_keeps_the_rule_passes_both_steps(self):
        root = self.make()
        code, out = run("--root", root)
        self.assertEqual(code, 0, out)
        code, out = run("--root", root, "--libraries", self.build(root))
        self.assertEqual(code, 0, out)
        self.assertIn("7 room libraries", out)

    def test_each_way_around_the_rule_fails_naming_the_file_and_the_fault(self):
        for name, changes, untracked, libraries, expected in BYPASSES:
            with self.subTest(name):
                root = self.make(changes, untracked)
                code, out = run("--root", root)
                if libraries:
                    # Nothing in the sources shows it: the built libraries do.
                    self.assertEqual(code, 0, out)
                    code, out = run("--root", root, "--libraries", self.build(root, changes))
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)
                # One fault, one line.
                self.assertEqual(len(out.strip().split("\n")), 2, out)

    def test_a_library_not_built_fails_the_library_step(self):
        root = self.make()
        build = self.build(root)
        os.remove(os.path.join(build, "shell", "libvedarud_shell.a"))
        code, out = run("--root", root, "--libraries", build)
        self.assertEqual(code, 1, out)
        self.assertIn("libvedarud_shell.a: vedarud_shell of shell/", out)
        self.assertIn("is not built", out)


class RealTree(unittest.TestCase):
    def test_the_sources_pass(self):
        code, out = run()
        self.assertEqual(code, 0, out)

    def test_the_built_libraries_pass(self):
        build = os.environ.get("VEDARUD_BUILD_DIR")
        if not build:
            self.skipTest("VEDARUD_BUILD_DIR names no build folder")
        code, out = run("--libraries", build)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
