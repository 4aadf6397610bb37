#!/usr/bin/env python3
"""The layer rule against small made-up trees, made with this tree's own
table of floors and cmake/Project.cmake.

MadeUpTrees: scripts/check-layers.py on trees that are not built. A tree that
keeps the rule (and links and sets options the way the real CMakeLists files
do) passes, and each way around the rule the compiler cannot see fails with a
line naming the file and the fault: a link upward (written out, through a
variable, a property, an alias, a generator expression, a link flag or link
option, an IMPORTED target, a helper function in cmake/Project.cmake, CMake
code in a file the top CMakeLists.txt includes); an include folder in or
above the source tree, given in any way; a forced include, in cmake/ too; a
source of another room compiled in; a link the CMake code makes; a file
written into the source tree; generated text that includes by a path that
goes past the include folders; an include by an absolute path or a ".."
climbing out of the room, wherever it is written; a link in the tree out of
its room; a symbol reaching up (in a static and in a shared library).

BuiltTree: the same tree configured with CMake and built with Ninja. The
compiler refuses an include of a room above, beside, or not linked, however
it is written, and a room's header in the precompiled header; the configure
step a room's target naming a room to include without linking it; the linker
a symbol reaching up; a warning fails the build but one in a system header
does not; and the check of the build finds what a header the build wrote let
through.

RealTree: this tree and its build pass, and its compile commands carry
-Werror (in CI the build must ask for it).

    check_layers_test.py [MadeUpTrees|BuiltTree|RealTree]

VEDARUD_BUILD_DIR names the real build folder; CXX, CC and AR the compiler
and archiver of the made-up trees; CMAKE the cmake to configure them with.
"""

import contextlib
import importlib.util
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(SOURCE_ROOT, "scripts", "check-layers.py")


def own(path):
    with open(os.path.join(SOURCE_ROOT, path), encoding="utf-8") as f:
        return f.read()


# A tree that keeps the rule: components' parts in their order, services/ on
# db (PUBLIC) and ui (PRIVATE), shell/ on services/, and a test of shell/.
# The libraries the real tree finds with find_package are empty stand-ins.
TREE = {
    "CMakeLists.txt":
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(madeup LANGUAGES C CXX)\n"
        "set(CMAKE_CXX_STANDARD 20)\n"
        "foreach(name Qt6::Core Qt6::Sql Qt6::Widgets SQLite::SQLite3 GTest::gtest_main)\n"
        "  add_library(${name} INTERFACE IMPORTED)\n"
        "endforeach()\n"
        "include(cmake/Project.cmake)\n"
        "enable_testing()\n"
        "foreach(dir IN LISTS VEDARUD_ROOMS ITEMS tests)\n"
        "  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)\n"
        "    add_subdirectory(${dir})\n"
        "  endif()\n"
        "endforeach()\n"
        "vedarud_room_include_folders()\n"
        "vedarud_automoc_where_needed()\n",
    "cmake/floors.txt": own("cmake/floors.txt"),
    "cmake/Project.cmake": own("cmake/Project.cmake"),
    "cmake/pch.cpp": own("cmake/pch.cpp"),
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
        '#include "components/report/report.h"\n#include "components/db/connection.h"\n\n'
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
    # Tests may use every room they link, force-include its headers too, and
    # include the helpers of other test folders by a relative path; build
    # folders are not read.
    "tests/CMakeLists.txt":
        "add_library(vedarud_testsupport INTERFACE)\n"
        "vedarud_add_test(shell_test\n"
        "  SOURCES shell/mainwindow_test.cpp\n"
        "  LIBS vedarud_shell vedarud_grid GTest::gtest_main)\n"
        "target_compile_options(shell_test PRIVATE -include shell/mainwindow.h)\n",
    "tests/shell/mainwindow_test.cpp": '#include "shell/mainwindow.h"\n#include "components/grid/flexgrid.h"\n'
                                       '#include "../support/helpers.h"\n\n'
                                       "int main() { return helper_rows() == grid_rows() ? 0 : 1; }\n",
    "tests/support/helpers.h": '#pragma once\n#include "components/grid/flexgrid.h"\n'
                               "inline int helper_rows() { return grid_rows(); }\n",
    "build-old/services/stale.cpp": '#include "../../shell/mainwindow.h"\n',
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

# Where a made-up tree's own path is written into a file.
ROOT = "@ROOT@"
# A folder outside the tree, for what lies outside it.
OUTSIDE = "@OUTSIDE@"


def prepend(text):
    return lambda old: text + old


def append(text):
    return lambda old: old + text


def new(text):
    return lambda old: text


class symlink(str):
    """A new file that is a symbolic link to the given path."""

    def __call__(self, old):
        return self


def lines(path):
    return TREE[path].count("\n")


SERVICES = "services/CMakeLists.txt"
PROJECT = "cmake/Project.cmake"


def services_cmake(text):
    """Lines added to the end of services/CMakeLists.txt."""
    return {SERVICES: append(text)}


def services_line(n=1):
    """Where the nth line added to services/CMakeLists.txt lies."""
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


def include_folder(written, n=1, where="in the source tree"):
    return [services_line(n) + "an include folder %s" % written, where]


def project_function(text):
    """Lines added to cmake/Project.cmake, and a call of its new function
    from services/CMakeLists.txt."""
    return {PROJECT: append(text), SERVICES: append("vedarud_window_support(vedarud_services)\n")}


class Row:
    """One way around the rule: the changes to the tree (a function of each
    file's old text; None for a new file), the texts the failure shows, and
    whether the new files stay out of git and the failure is one line."""

    def __init__(self, name, changes, expected, untracked=False, one_line=True):
        self.name, self.changes, self.expected = name, changes, expected
        self.untracked, self.one_line = untracked, one_line


# The source check: one row per way around the rule that the compiler cannot
# see.
BYPASSES = [
    # Links, however written.
    Row("link upward by target_link_libraries",
        services_cmake("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n"), upward_link("vedarud_shell")),
    Row("link upward in the library's own declaration",
        {"components/ui/CMakeLists.txt":
         lambda old: old.replace("PUBLIC_LIBS vedarud_base", "PUBLIC_LIBS vedarud_base\n  PRIVATE_LIBS vedarud_grid")},
        ["components/ui/CMakeLists.txt:3: vedarud_ui of components/ui/", "links vedarud_grid from components/grid/",
         "above it", "(through vedarud_add_library, cmake/Project.cmake:"]),
    Row("link upward through a variable",
        services_cmake("set(shell_libs vedarud_shell)\n"
                       "target_link_libraries(vedarud_services PRIVATE ${shell_libs})\n"), upward_link("${shell_libs}", 2)),
    Row("link upward through a variable one branch sets",
        services_cmake("set(window_libs vedarud_db)\n"
                       "if(WIN32)\n"
                       "  list(APPEND window_libs vedarud_shell)\n"
                       "endif()\n"
                       "target_link_libraries(vedarud_services PRIVATE ${window_libs})\n"), upward_link("${window_libs}", 5)),
    Row("link upward through a loop",
        services_cmake("foreach(lib vedarud_db vedarud_shell)\n"
                       "  target_link_libraries(vedarud_services PRIVATE ${lib})\n"
                       "endforeach()\n"), upward_link("${lib}", 2)),
    Row("link upward through a variable in the library's own declaration",
        {SERVICES: lambda old: "set(services_extra vedarud_shell)\n" +
         old.replace("PRIVATE_LIBS vedarud_ui", "PRIVATE_LIBS vedarud_ui ${services_extra}")},
        ["services/CMakeLists.txt:3: vedarud_services of services/ (level 5) links ${services_extra} (vedarud_shell)"]),
    Row("link upward by link_libraries()",
        services_cmake("link_libraries(vedarud_shell)\n"), upward_link("vedarud_shell")),
    Row("link upward by the LINK_LIBRARIES property",
        services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY LINK_LIBRARIES vedarud_shell)\n"),
        upward_link("vedarud_shell")),
    Row("link upward by the INTERFACE_LINK_LIBRARIES property",
        services_cmake("set_target_properties(vedarud_services PROPERTIES INTERFACE_LINK_LIBRARIES vedarud_shell)\n"),
        upward_link("vedarud_shell")),
    Row("link upward by an alias",
        dict(services_cmake("target_link_libraries(vedarud_services PRIVATE vedarud::shell)\n"),
             **{"shell/CMakeLists.txt": append("add_library(vedarud::shell ALIAS vedarud_shell)\n")}),
        upward_link("vedarud::shell")),
    Row("link upward by a link flag",
        services_cmake("target_link_libraries(vedarud_services PRIVATE -lvedarud_shell)\n"),
        upward_link("-lvedarud_shell")),
    Row("link upward by a linker flag holding the library's file",
        services_cmake("target_link_libraries(vedarud_services PRIVATE\n"
                       "  -Wl,--whole-archive,${PROJECT_BINARY_DIR}/shell/libvedarud_shell.a,--no-whole-archive)\n"),
        [services_line() + "vedarud_services of services/ (level 5) links", "(vedarud_shell) from shell/"]),
    Row("code of a room above taken in as objects",
        services_cmake("target_sources(vedarud_services PRIVATE $<TARGET_OBJECTS:vedarud_shell>)\n"),
        upward_link("$<TARGET_OBJECTS:vedarud_shell>")),
    Row("link upward by the library's file",
        services_cmake("target_link_libraries(vedarud_services PRIVATE ${CMAKE_BINARY_DIR}/shell/libvedarud_shell.so)\n"),
        ["links ${CMAKE_BINARY_DIR}/shell/libvedarud_shell.so (vedarud_shell) from shell/", "above it"]),
    Row("link upward by a link option",
        services_cmake("target_link_options(vedarud_services PRIVATE $<TARGET_FILE:vedarud_shell>)\n"),
        upward_link("$<TARGET_FILE:vedarud_shell>")),
    Row("link upward by a LINKER: option",
        services_cmake("target_link_options(vedarud_services PRIVATE LINKER:-lvedarud_shell)\n"),
        upward_link("LINKER:-lvedarud_shell")),
    Row("link upward by the LINK_OPTIONS property",
        services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY LINK_OPTIONS -lvedarud_shell)\n"),
        upward_link("-lvedarud_shell")),
    Row("link upward by the folder's link options",
        services_cmake("add_link_options(-Wl,-lvedarud_shell)\n"), upward_link("-Wl,-lvedarud_shell")),
    Row("link upward by the linker flags of shared libraries",
        services_cmake('string(APPEND CMAKE_SHARED_LINKER_FLAGS " -lvedarud_shell")\n'),
        upward_link(" -lvedarud_shell")),
    Row("link upward by an IMPORTED target whose file is a room's library",
        services_cmake("add_library(shell_copy SHARED IMPORTED)\n"
                       "set_target_properties(shell_copy PROPERTIES\n"
                       "  IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/shell/libvedarud_shell.so)\n"
                       "target_link_libraries(vedarud_services PRIVATE shell_copy)\n"), upward_link("shell_copy", 4)),
    Row("link upward by an IMPORTED target that links a room's library",
        services_cmake("add_library(window_support INTERFACE IMPORTED)\n"
                       "set_property(TARGET window_support PROPERTY INTERFACE_LINK_LIBRARIES vedarud_shell)\n"
                       "target_link_libraries(vedarud_services PRIVATE window_support)\n"),
        upward_link("window_support", 3)),
    Row("link upward by a helper function in cmake/Project.cmake",
        project_function("function(vedarud_window_support target)\n"
                         "  target_link_libraries(${target} PRIVATE vedarud_shell)\n"
                         "endfunction()\n"),
        [services_line() + "vedarud_services of services/ (level 5) links vedarud_shell from shell/",
         "(through vedarud_window_support, cmake/Project.cmake:%d)" % (TREE[PROJECT].count("\n") + 2)]),
    Row("link upward by a helper macro in cmake/Project.cmake, the library named as its argument",
        {PROJECT: append("macro(vedarud_window_support target)\n"
                         "  target_link_libraries(${target} PRIVATE ${ARGN})\n"
                         "endmacro()\n"),
         SERVICES: append("vedarud_window_support(vedarud_services vedarud_shell)\n")},
        [services_line() + "vedarud_services of services/ (level 5) links vedarud_shell from shell/"]),
    Row("link upward in a CMake file the folder includes",
        dict(services_cmake("include(links.cmake)\n"),
             **{"services/links.cmake": new("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n")}),
        ["services/links.cmake:1: vedarud_services of services/ (level 5) links vedarud_shell from shell/"]),
    Row("link upward in a CMake file outside the rooms the top CMakeLists.txt includes",
        {"CMakeLists.txt": lambda old: old.replace("vedarud_room_include_folders()",
                                                   "include(cmake/links.cmake)\nvedarud_room_include_folders()"),
         "cmake/links.cmake": new("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n")},
        ["cmake/links.cmake:1: vedarud_services of services/ (level 5) links vedarud_shell from shell/"]),
    Row("link upward from a CMake file no file includes",
        {"cmake/extra.cmake": new("target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n")},
        ["cmake/extra.cmake:1: vedarud_services of services/ (level 5) links vedarud_shell from shell/"]),
    Row("link upward after a bracket argument that holds a parenthesis",
        services_cmake("message(STATUS [[(]])\n"
                       "target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n"), upward_link("vedarud_shell", 2)),
    Row("link upward after a bracket comment on its line",
        services_cmake("#[[ The window's libraries. ]] target_link_libraries(vedarud_services PRIVATE vedarud_shell)\n"),
        upward_link("vedarud_shell")),
] + [
    Row("link upward by the generator expression " + item,
        services_cmake("target_link_libraries(vedarud_services PRIVATE %s)\n" % item), upward_link(item))
    for item in ["$<$<CONFIG:Debug>:vedarud_shell>", "$<TARGET_NAME:vedarud_shell>", "$<LINK_ONLY:vedarud_shell>",
                 "$<BUILD_INTERFACE:vedarud_shell>", "$<IF:$<CONFIG:Debug>,vedarud_db,vedarud_shell>",
                 "$<LINK_LIBRARY:WHOLE_ARCHIVE,vedarud_shell>", "$<TARGET_FILE:vedarud_shell>",
                 "$<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:Clang>>:vedarud_$<IF:1,shell,db>>"]
] + [
    # Links and CMake code the check cannot read.
    Row("link the check cannot read: a variable set in another file",
        dict(services_cmake("target_link_libraries(vedarud_services PRIVATE ${SHELL_LIBS})\n"),
             **{"CMakeLists.txt": append("set(SHELL_LIBS vedarud_shell)\n")}), unreadable_link("${SHELL_LIBS}")),
    Row("link the check cannot read: a computed variable",
        services_cmake("string(TOLOWER VEDARUD_SHELL shell_lib)\n"
                       "target_link_libraries(vedarud_services PRIVATE ${shell_lib})\n"), unreadable_link("${shell_lib}", 2)),
    Row("link the check cannot read: a loop variable inside a longer name",
        services_cmake("foreach(part db shell)\n"
                       "  target_link_libraries(vedarud_services PRIVATE vedarud_${part})\n"
                       "endforeach()\n"), unreadable_link("vedarud_${part}", 2)),
    Row("link the check cannot read: a link option",
        services_cmake("target_link_options(vedarud_services PRIVATE ${WINDOW_OPTIONS})\n"),
        unreadable_link("${WINDOW_OPTIONS}")),
    Row("link the check cannot read: an IMPORTED target's file",
        services_cmake("add_library(window_copy SHARED IMPORTED)\n"
                       "set_target_properties(window_copy PROPERTIES IMPORTED_LOCATION ${WINDOW_LIBRARY})\n"
                       "target_link_libraries(vedarud_services PRIVATE window_copy)\n"), unreadable_link("window_copy", 3)),
] + [
    Row("link the check cannot read: the generator expression " + item,
        services_cmake("target_link_libraries(vedarud_services PRIVATE %s)\n" % item), unreadable_link(item))
    for item in ["$<TARGET_PROPERTY:vedarud_db,SHELL_LIBRARY>", "$<LOWER_CASE:VEDARUD_SHELL>",
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:SHELL_LIBRARY>>"]
] + [
    Row("link upward from a target the check cannot read",
        services_cmake("function(link_later target)\n"
                       "  target_link_libraries(${target} PRIVATE vedarud_shell)\n"
                       "endfunction()\n"
                       "link_later(${LATER_TARGET})\n"),
        [services_line(4) + "${LATER_TARGET}, a target the check cannot read, links vedarud_shell from shell/"]),
    Row("CMake code made while it runs",
        services_cmake('cmake_language(EVAL CODE "target_link_libraries(vedarud_services PRIVATE vedarud_shell)")\n'),
        [services_line() + "runs CMake code the check cannot read (cmake_language)"]),
    Row("CMake code from a file the check cannot name",
        services_cmake("include(${WINDOW_CMAKE})\n"),
        [services_line() + "includes the CMake file ${WINDOW_CMAKE}, which the check cannot read"]),
    # Sources of another room.
    Row("a source of a room above compiled into a library",
        services_cmake("target_sources(vedarud_services PRIVATE ${PROJECT_SOURCE_DIR}/shell/mainwindow.cpp)\n"),
        [services_line() + "vedarud_services of services/ (level 5) compiles shell/mainwindow.cpp of shell/"]),
    Row("a glob that reaches into a room above",
        {SERVICES: lambda old: old.replace("${CMAKE_CURRENT_SOURCE_DIR}/*.cpp",
                                           "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/shell/*.cpp")},
        ["services/CMakeLists.txt:2: vedarud_services of services/ (level 5) compiles shell/mainwindow.cpp"]),
    Row("sources the check cannot read",
        services_cmake("target_sources(vedarud_services PRIVATE ${WINDOW_SOURCES})\n"),
        [services_line() + "vedarud_services of services/ (level 5) compiles ${WINDOW_SOURCES}, which the check "
         "cannot read"]),
    # Include folders: only the rooms' links, which CMake makes.
    Row("an include folder of a room above",
        services_cmake("target_include_directories(vedarud_services PRIVATE ${PROJECT_SOURCE_DIR}/shell)\n"),
        include_folder("${PROJECT_SOURCE_DIR}/shell")),
    Row("an include folder that leaves the source root and comes back in",
        services_cmake("target_include_directories(vedarud_services PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../../%s)\n"
                       % ROOT.replace("@ROOT@", "@ROOT_NAME@")),
        include_folder("${CMAKE_CURRENT_SOURCE_DIR}/../../@ROOT_NAME@")),
    Row("an include folder above the source root",
        services_cmake("target_include_directories(vedarud_services PRIVATE ${PROJECT_SOURCE_DIR}/..)\n"),
        include_folder("${PROJECT_SOURCE_DIR}/..", where="that holds the source tree")),
    Row("an include folder that climbs out of the build folder",
        services_cmake("include_directories(${PROJECT_BINARY_DIR}/..)\n"),
        include_folder("${PROJECT_BINARY_DIR}/..", where="that leaves the build folder")),
    Row("an include folder set as a property",
        services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY INCLUDE_DIRECTORIES\n"
                       "  ${PROJECT_SOURCE_DIR})\n"), include_folder("${PROJECT_SOURCE_DIR}")),
    Row("an include folder of an IMPORTED target",
        services_cmake("add_library(window_headers INTERFACE IMPORTED)\n"
                       "set_target_properties(window_headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES %s)\n"
                       "target_link_libraries(vedarud_services PRIVATE window_headers)\n" % ROOT),
        include_folder(ROOT, 2)),
    Row("an include folder in the compile flags",
        services_cmake('set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} -isystem ${PROJECT_SOURCE_DIR}/shell")\n'),
        [services_line() + "an include folder %s/shell in the source tree" % ROOT]),
    Row("an include folder in cmake/Project.cmake's flags",
        {PROJECT: lambda old: old.replace("-Wall -Wextra", "-Wall -Wextra -iquote${PROJECT_SOURCE_DIR}")},
        ["cmake/Project.cmake:", "an include folder %s in the source tree" % ROOT], one_line=False),
    Row("an include folder the check cannot place",
        services_cmake("target_include_directories(vedarud_services PRIVATE ${WINDOW_HEADERS})\n"),
        include_folder("${WINDOW_HEADERS}", where="the check cannot place")),
    # Forced includes: an include no source writes.
    Row("forced include in target_compile_options",
        services_cmake("target_compile_options(vedarud_services PRIVATE -include shell/mainwindow.h)\n"),
        forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include by -include= and the full path",
        services_cmake('target_compile_options(vedarud_services PRIVATE "-include=${PROJECT_SOURCE_DIR}/shell/mainwindow.h")\n'),
        ["(shell/mainwindow.h) from shell/ (level 11), above", services_line() + "vedarud_services of services/"]),
    Row("forced include by --include in add_compile_options",
        services_cmake("add_compile_options(--include shell/mainwindow.h)\n"),
        forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include in CMAKE_CXX_FLAGS",
        services_cmake('set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} -Wall -include shell/mainwindow.h")\n'),
        forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include appended to CMAKE_CXX_FLAGS",
        services_cmake('string(APPEND CMAKE_CXX_FLAGS " -includeshell/mainwindow.h")\n'),
        forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include in the COMPILE_OPTIONS property",
        services_cmake("set_property(TARGET vedarud_services APPEND PROPERTY COMPILE_OPTIONS\n"
                       "  -include shell/mainwindow.h)\n"),
        forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include in the folder's COMPILE_OPTIONS",
        services_cmake('set_directory_properties(PROPERTIES COMPILE_OPTIONS "-include;shell/mainwindow.h")\n'),
        forced("every target of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include in a generator expression",
        services_cmake('target_compile_options(vedarud_services PRIVATE\n'
                       '  "$<$<CONFIG:Debug>:SHELL:-Xclang -include -Xclang shell/mainwindow.h>")\n'),
        forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include through the preprocessor's own flag",
        services_cmake("target_compile_options(vedarud_services PRIVATE -Wp,-include,shell/mainwindow.h)\n"),
        forced("vedarud_services of services/ (level 5)", "shell/mainwindow.h")),
    Row("forced include as a precompiled header",
        services_cmake("target_precompile_headers(vedarud_services PRIVATE <shell/mainwindow.h>)\n"),
        forced("vedarud_services of services/ (level 5)", "<shell/mainwindow.h>", path="shell/mainwindow.h")),
    Row("forced include set for the whole tree",
        {"CMakeLists.txt": append("add_compile_options(-include shell/mainwindow.h)\n")},
        ["CMakeLists.txt:%d: every target force-includes shell/mainwindow.h from shell/ (level 11)" %
         (lines("CMakeLists.txt") + 1)]),
    Row("forced include of a header of the room itself",
        services_cmake("target_compile_options(vedarud_services PRIVATE -include services/openers.h)\n"),
        [services_line() + "vedarud_services of services/ (level 5) force-includes services/openers.h from services/",
         "a source names what it includes"]),
    Row("forced include the check cannot read",
        services_cmake("target_compile_options(vedarud_services PRIVATE -include ${WINDOW_HEADER})\n"),
        [services_line() + "vedarud_services of services/ (level 5) force-includes ${WINDOW_HEADER}, "
         "which the check cannot read"]),
    Row("a room's header added to the precompiled header of cmake/Project.cmake",
        {PROJECT: lambda old: old.replace("  <QtSql/QtSql>\n", "  <QtSql/QtSql>\n  <shell/mainwindow.h>\n")},
        ["cmake/Project.cmake:", "every target force-includes <shell/mainwindow.h> (shell/mainwindow.h) from shell/",
         "above the rooms below it"]),
    Row("-include in cmake/Project.cmake's flags",
        {PROJECT: lambda old: old.replace("-Wall -Wextra", "-Wall -Wextra -include ${PROJECT_SOURCE_DIR}/shell/mainwindow.h")},
        ["(through vedarud_compile_flags, cmake/Project.cmake:", "vedarud_services of services/ (level 5) "
         "force-includes %s/shell/mainwindow.h (shell/mainwindow.h) from shell/" % ROOT], one_line=False),
    # Files and links the build makes.
    Row("a header file(GENERATE) writes that includes by an absolute path",
        services_cmake('file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/window.h\n'
                       '  CONTENT "#include \\"${PROJECT_SOURCE_DIR}/shell/mainwindow.h\\"\\n")\n'),
        [services_line() + "generated text includes %s/shell/mainwindow.h by an absolute path" % ROOT]),
    Row("a header file(WRITE) writes that includes by a \"..\"",
        services_cmake('file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/window.h "#include \\"../../shell/mainwindow.h\\"\\n")\n'),
        [services_line() + 'generated text includes ../../shell/mainwindow.h by a path with ".."']),
    Row("a header file(WRITE) writes into the source tree",
        services_cmake('file(WRITE ${CMAKE_CURRENT_SOURCE_DIR}/window.h "int window();\\n")\n'),
        [services_line() + "writes services/window.h into the source tree"]),
    Row("a header the build writes into the source tree",
        services_cmake("add_custom_command(OUTPUT ${PROJECT_SOURCE_DIR}/services/window.h\n"
                       "  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_SOURCE_DIR}/services/window.h)\n"),
        [services_line() + "writes services/window.h into the source tree"]),
    Row("a template whose include the build fills in",
        dict(services_cmake("configure_file(version.h.in ${CMAKE_CURRENT_BINARY_DIR}/version.h)\n"),
             **{"services/version.h.in": new('#define OPENERS_VERSION "@PROJECT_VERSION@"\n#include "@WINDOW@.h"\n')}),
        ["services/version.h.in: generated text includes @WINDOW@.h by a name the build fills in"]),
    Row("a link CMake makes",
        services_cmake("file(CREATE_LINK ${PROJECT_SOURCE_DIR}/shell ${CMAKE_CURRENT_BINARY_DIR}/shell SYMBOLIC)\n"),
        [services_line() + "makes a link ${CMAKE_CURRENT_BINARY_DIR}/shell to ${PROJECT_SOURCE_DIR}/shell"]),
    # Includes the compiler follows past the include folders, wherever and
    # however they are written.
    Row("include by a relative path",
        {"services/openers.cpp": prepend('#include "../shell/mainwindow.h"\n')},
        ['services/openers.cpp:1: includes ../shell/mainwindow.h by a path whose ".." climbs out of services/']),
    Row("include with a \"..\" after a room's path",
        {"services/openers.cpp": prepend('#include <services/../shell/mainwindow.h>\n')},
        ['services/openers.cpp:1: includes services/../shell/mainwindow.h by a path with ".." inside it']),
    Row("include by an absolute path",
        {"services/openers.cpp": prepend('#include "%s/shell/mainwindow.h"\n' % ROOT)},
        ["services/openers.cpp:1: includes %s/shell/mainwindow.h by an absolute path" % ROOT]),
    Row("include through a symbolic link into a room above",
        {"services/window.h": symlink("../shell/mainwindow.h"),
         "services/openers.cpp": prepend('#include "services/window.h"\n')},
        ["services/window.h: a link to shell/mainwindow.h (shell/ (level 11))"]),
    Row("a folder that is a link to a room above",
        {"services/window": symlink("../shell")}, ["services/window: a link to shell (shell/ (level 11))"]),
    Row("a file not added to git",
        {"services/later.cpp": new('#include "services/openers.h"\n#include "../shell/mainwindow.h"\n')},
        ['services/later.cpp:2: includes ../shell/mainwindow.h by a path whose ".." climbs'], untracked=True),
    Row("include in an .inl file a source includes",
        {"services/openers.inl": new('#include "../shell/mainwindow.h"\n'),
         "services/openers.cpp": prepend('#include "services/openers.inl"\n')},
        ['services/openers.inl:1: includes ../shell/mainwindow.h by a path whose ".." climbs']),
    Row("include two files deep, in files of other names",
        {"services/parts/steps.txt": new('// Steps of the openers.\n#include "../more.def"\n'),
         "services/more.def": new('\n#include <%s/shell/mainwindow.h>\n' % ROOT),
         "services/openers.cpp": prepend('#include "parts/steps.txt"\n')},
        ["services/more.def:2: includes %s/shell/mainwindow.h by an absolute path" % ROOT]),
    # A header of a room that only rooms above include: no target of its
    # room compiles it, it is of its room still.
    Row("include in a header only a test includes",
        {"services/later.inl": new('#include "shell/mainwindow.h"\n'),
         "tests/shell/mainwindow_test.cpp": append('#include "services/later.inl"\n')},
        ["services/later.inl:1: includes shell/mainwindow.h from shell/ (level 11), above services/ (level 5)"]),
    Row("include in a header only a room above includes",
        {"services/window.h": new('#pragma once\n#include <shell/mainwindow.h>\n'),
         "shell/mainwindow.cpp": append('#include "services/window.h"\n')},
        ["services/window.h:2: includes shell/mainwindow.h from shell/ (level 11), above services/ (level 5)"]),
    Row("include by a relative path in a test",
        {"tests/shell/mainwindow_test.cpp": prepend('#include "../../shell/mainwindow.h"\n')},
        ['tests/shell/mainwindow_test.cpp:1: includes ../../shell/mainwindow.h by a path whose ".." climbs out '
         'of tests/']),
    Row("include behind a comment",
        {"services/openers.cpp": prepend('# /* the main window */ include "../shell/mainwindow.h"\n')},
        ["services/openers.cpp:1: includes ../shell/mainwindow.h"]),
    Row("include split by a line splice",
        {"services/openers.cpp": prepend('#inc\\\nlude "../shell/mainwindow.h"\n')},
        ["services/openers.cpp:1: includes ../shell/mainwindow.h"]),
    Row("include by the digraph of #",
        {"services/openers.cpp": prepend('%:include "../shell/mainwindow.h"\n')},
        ["services/openers.cpp:1: includes ../shell/mainwindow.h"]),
    Row("#import",
        {"services/openers.cpp": prepend('#import "../shell/mainwindow.h"\n')},
        ["services/openers.cpp:1: includes ../shell/mainwindow.h"]),
    Row("include after a comment that a string seems to open",
        {"services/openers.cpp": append('const char *pattern = "/*";\n#include "../shell/mainwindow.h"\n'
                                        'const char *close = "*/";\n')},
        ["services/openers.cpp:%d: includes ../shell/mainwindow.h" % (lines("services/openers.cpp") + 2)]),
]

# A symbol reaching up: the sources and the CMake files show nothing, the
# built libraries do (static and shared).
SYMBOLS = [
    Row("extern variable reaching up",
        {"services/openers.cpp": append("\nextern int shell_started;\nint opened_after_start() { return shell_started; }\n")},
        ["libvedarud_services.", "services/ (level", "uses shell_started, which shell/ (level", "), above it",
         "named in services/openers.cpp:%d" % (lines("services/openers.cpp") + 2)]),
    Row("function declared by hand, reaching up to a sibling",
        {"components/grid/flexgrid.cpp": append("\nint report_pages();\nint grid_pages() { return report_pages(); }\n")},
        ["libvedarud_grid.", "components/grid/ (level", "uses report_pages(), which components/report/ (level",
         "beside it", "named in components/grid/flexgrid.cpp:%d" % (lines("components/grid/flexgrid.cpp") + 2)]),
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


def filled(text, root):
    return text.replace(ROOT, root).replace("@ROOT_NAME@", os.path.basename(root))


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(text, symlink):
            os.symlink(str(text), full)
            continue
        with open(full, "w", encoding="utf-8") as f:
            f.write(filled(text, root))


def changed(files, changes):
    """The files of a tree after its changes, and the new ones."""
    files, added = dict(files), {}
    for path, change in (changes or {}).items():
        if path in files:
            files[path] = change(files[path])
        else:
            added[path] = change(None)
    return files, added


def expected(texts, root):
    return [filled(text, root) for text in texts]


class MadeUpTrees(unittest.TestCase):
    def make(self, changes=None, untracked=False):
        root = os.path.realpath(tempfile.mkdtemp(prefix="layers-"))
        self.addCleanup(shutil.rmtree, root)
        files, added = changed(TREE, changes)
        if not untracked:
            files.update(added)
        write(root, files)
        if untracked:
            git(root, "init", "-q")
            git(root, "add", "-A")
            git(root, "commit", "-q", "-m", "tree")
            write(root, added)
        return root

    @staticmethod
    def compile(root, build, folders, shared):
        """Compiles each room's sources into its library, where the build
        puts it: static, or shared without every symbol found."""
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
                    subprocess.run([cxx, "-c", "-fPIC", "-I", root, "-o", obj, os.path.join(root, folder, source)],
                                   check=True)
                    objects.append(obj)
            library = os.path.join(out, "lib%s.%s" % (LIBRARIES[folder], "so" if shared else "a"))
            if shared:
                subprocess.run([cxx, "-shared", "-o", library] + objects, check=True)
            else:
                subprocess.run([ar, "rcs", library] + objects, check=True)

    @classmethod
    def setUpClass(cls):
        # The libraries of the unchanged tree, built once of each kind; a
        # tree copies them and builds again only the rooms it changes. Ninja
        # keeps no record of them: the made-up build has no build.ninja.
        cls.built = tempfile.mkdtemp(prefix="layers-built-")
        write(cls.built, TREE)
        for kind, shared in (("static", False), ("shared", True)):
            cls.compile(cls.built, os.path.join(cls.built, kind), LIBRARIES, shared)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.built)

    def libraries(self, root, shared, changes=None):
        build = os.path.join(root, "build-%s" % ("shared" if shared else "static"))
        shutil.copytree(os.path.join(self.built, "shared" if shared else "static"), build)
        rooms = {CHECK.Floors(root).room_of(path) for path in (changes or {})}
        self.compile(root, build, [folder for folder in LIBRARIES if folder in rooms], shared)
        return build

    def symbol_faults(self, root, build):
        """The faults of the symbol step alone (the made-up build keeps no
        record of the files its objects read)."""
        tree = CHECK.Tree(root)
        libraries, faults = CHECK.room_libraries(tree, build)
        return faults + CHECK.check_symbols(tree, libraries), len(libraries)

    def test_a_tree_that_keeps_the_rule_passes(self):
        root = self.make()
        code, out = run("--root", root)
        self.assertEqual(code, 0, out)
        for shared in (False, True):
            faults, count = self.symbol_faults(root, self.libraries(root, shared))
            self.assertEqual((faults, count), ([], 7))

    def test_each_way_around_the_rule_fails_naming_the_file_and_the_fault(self):
        for row in BYPASSES:
            with self.subTest(row.name):
                root = self.make(row.changes, row.untracked)
                code, out = run("--root", root)
                self.assertEqual(code, 1, out)
                for text in expected(row.expected, root):
                    self.assertIn(text, out)
                if row.one_line:
                    self.assertEqual(len(out.strip().split("\n")), 2, out)

    def test_a_symbol_reaching_up_fails_the_library_step_of_either_kind(self):
        for row in SYMBOLS:
            for shared in (False, True):
                with self.subTest(row.name, shared=shared):
                    root = self.make(row.changes)
                    code, out = run("--root", root)
                    self.assertEqual(code, 0, out)  # nothing in the sources shows it
                    faults, _ = self.symbol_faults(root, self.libraries(root, shared, row.changes))
                    self.assertEqual(len(faults), 1, faults)
                    for text in expected(row.expected, root):
                        self.assertIn(text, faults[0])
                    self.assertIn(".so" if shared else ".a(", faults[0])

    def test_a_library_not_built_fails_the_library_step(self):
        root = self.make()
        build = self.libraries(root, True)
        os.remove(os.path.join(build, "shell", "libvedarud_shell.so"))
        code, out = run("--root", root, "--libraries", build)
        self.assertEqual(code, 1, out)
        self.assertIn("libvedarud_shell.so: vedarud_shell of shell/", out)
        self.assertIn("is not built", out)


def configured_project(text):
    """cmake/Project.cmake for a made-up build: a precompiled header of
    standard headers instead of Qt's."""
    made, count = re.subn(r"set\(VEDARUD_PCH_HEADERS\n.*?\n\)", "set(VEDARUD_PCH_HEADERS\n  <string>\n  <vector>\n)",
                          text, flags=re.S)
    if count != 1:
        raise AssertionError("cmake/Project.cmake sets VEDARUD_PCH_HEADERS otherwise: mend configured_project()")
    return made


class BuiltTree(unittest.TestCase):
    """The made-up tree configured and built, one change at a time, in one
    build folder."""

    @classmethod
    def setUpClass(cls):
        cls.root = os.path.realpath(tempfile.mkdtemp(prefix="layers-tree-"))
        cls.outside = os.path.realpath(tempfile.mkdtemp(prefix="layers-outside-"))
        cls.files = dict(TREE)
        cls.files[PROJECT] = configured_project(TREE[PROJECT])
        write(cls.root, cls.files)
        cls.build = os.path.join(cls.root, "build")
        cmake = os.environ.get("CMAKE") or "cmake"
        # As CI builds: warnings are errors.
        out = subprocess.run([cmake, "-S", cls.root, "-B", cls.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                              "-DVEDARUD_WERROR=ON",
                              "-DCMAKE_CXX_COMPILER=%s" % (os.environ.get("CXX") or "c++"),
                              "-DCMAKE_C_COMPILER=%s" % (os.environ.get("CC") or "cc")],
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise AssertionError("the made-up tree does not configure:\n" + out.stdout + out.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)
        shutil.rmtree(cls.outside)

    def built_with(self, changes=None):
        """Builds the tree with its changes, then puts it back: the build's
        exit code and output, and the check of the build's."""
        files, added = changed(self.files, changes)
        changed_files = {p: t for p, t in files.items() if t != self.files[p]}
        changed_files.update(added)
        write(self.root, {p: t if isinstance(t, symlink) else t.replace(OUTSIDE, self.outside)
                          for p, t in changed_files.items()})
        try:
            out = subprocess.run(["ninja", "-C", self.build], capture_output=True, text=True)
            check = run("--root", self.root, "--libraries", self.build) if out.returncode == 0 else None
            self.sources = run("--root", self.root)
            return out.returncode, out.stdout + out.stderr, check
        finally:
            for path in added:
                os.remove(os.path.join(self.root, path))
            write(self.root, {p: self.files[p] for p in changed_files if p in self.files})

    def test_the_tree_builds_and_its_build_passes(self):
        code, out, check = self.built_with()
        self.assertEqual(code, 0, out)
        self.assertEqual(check[0], 0, check[1])
        self.assertIn("7 room libraries", check[1])
        self.assertEqual(run("--root", self.root)[0], 0)

    def test_an_include_past_the_rule_does_not_compile(self):
        # However it is written: the target's include folder lacks the room.
        for name, changes, where, header in [
            ("a room above", {"services/openers.cpp": prepend('#include "shell/mainwindow.h"\n')},
             "services/openers.cpp:1", "shell/mainwindow.h"),
            ("a room beside", {"components/grid/flexgrid.cpp": prepend('#include "components/report/report.h"\n')},
             "components/grid/flexgrid.cpp:1", "components/report/report.h"),
            ("in angle brackets", {"services/openers.cpp": prepend("#include <shell/mainwindow.h>\n")},
             "services/openers.cpp:1", "shell/mainwindow.h"),
            ("by a macro", {"services/openers.cpp": prepend('#define MAIN_WINDOW "shell/mainwindow.h"\n'
                                                            "#include MAIN_WINDOW\n")},
             "services/openers.cpp:2", "shell/mainwindow.h"),
            ("in an .inl file a source includes", {"services/openers.inl": new('#include "shell/mainwindow.h"\n'),
                                                   "services/openers.cpp": prepend('#include "openers.inl"\n')},
             "services/openers.inl:1", "shell/mainwindow.h"),
            ("of a room the library does not link",
             {"shell/mainwindow.cpp": prepend('#include "components/grid/flexgrid.h"\n')},
             "shell/mainwindow.cpp:1", "components/grid/flexgrid.h"),
            ("of a room a library below links only PRIVATE",
             {"shell/mainwindow.cpp": prepend('#include "components/ui/messagebox.h"\n')},
             "shell/mainwindow.cpp:1", "components/ui/messagebox.h"),
            ("of a room a test does not link",
             {"tests/shell/mainwindow_test.cpp": prepend('#include "components/report/report.h"\n')},
             "tests/shell/mainwindow_test.cpp:1", "components/report/report.h"),
            ("of a room's header in the precompiled header",
             {PROJECT: lambda old: old.replace("  <vector>\n", "  <vector>\n  <components/base/decimal.h>\n")},
             "cmake_pch.hxx", "components/base/decimal.h"),
        ]:
            with self.subTest(name):
                code, out, _ = self.built_with(changes)
                self.assertNotEqual(code, 0, out)
                self.assertIn(where, out)
                self.assertTrue(re.search(r"'?%s'?:? (file not found|No such file)" % re.escape(header), out), out)

    def test_a_rooms_target_names_no_room_to_include_without_linking_it(self):
        # A test's plug-in module may; the configure step refuses a room's.
        code, out, _ = self.built_with(services_cmake("vedarud_include_rooms(vedarud_services shell)\n"))
        self.assertNotEqual(code, 0, out)
        self.assertIn("vedarud_services (services/) names rooms to include without linking them", out)

    def test_a_symbol_reaching_up_does_not_link(self):
        code, out, _ = self.built_with(
            {"services/openers.cpp": append("\nextern int shell_started;\nint opened_after_start() { return shell_started; }\n")})
        self.assertNotEqual(code, 0, out)
        self.assertIn("libvedarud_services.so", out)
        self.assertIn("undefined symbol: shell_started", out)

    def test_a_header_the_build_writes_is_found_by_the_check_of_the_build(self):
        # Its text is computed: the source check cannot read it, the
        # compiler finds the header by its full path, the check of the build
        # reads what the object was compiled from.
        changes = services_cmake(
            'string(CONCAT text "#include \\"" "${PROJECT_SOURCE_DIR}" "/shell/mainwindow.h\\"\\n")\n'
            "file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/window.h CONTENT \"${text}\")\n"
            "target_include_directories(vedarud_services PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n")
        changes["services/openers.cpp"] = prepend('#include "window.h"\n')
        code, out, check = self.built_with(changes)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.sources[0], 0, self.sources[1])
        self.assertEqual(check[0], 1, check[1])
        self.assertIn("services/CMakeFiles/vedarud_services.dir/openers.cpp.o (vedarud_services of services/ "
                      "(level 5)) was compiled from shell/mainwindow.h from shell/ (level 11), above it", check[1])

    def test_a_warning_fails_the_build_but_not_one_in_a_system_header(self):
        warning = "inline int unused_warning() { int unused = 0; return 1; }\n"
        code, out, _ = self.built_with({"services/openers.h": append(warning)})
        self.assertNotEqual(code, 0, out)
        self.assertIn("services/openers.h", out)
        self.assertIn("-Werror", out)
        # The same header as a library's, outside the tree.
        with open(os.path.join(self.outside, "noisy.h"), "w") as f:
            f.write("#pragma once\n" + warning)
        code, out, check = self.built_with(dict(
            services_cmake("add_library(noisy INTERFACE IMPORTED)\n"
                           "set_target_properties(noisy PROPERTIES INTERFACE_INCLUDE_DIRECTORIES %s)\n"
                           "target_link_libraries(vedarud_services PRIVATE noisy)\n" % OUTSIDE),
            **{"services/openers.cpp": prepend("#include <noisy.h>\n")}))
        self.assertEqual(code, 0, out)


class RealTree(unittest.TestCase):
    def test_the_sources_pass(self):
        code, out = run()
        self.assertEqual(code, 0, out)

    def build(self):
        build = os.environ.get("VEDARUD_BUILD_DIR")
        if not build:
            self.skipTest("VEDARUD_BUILD_DIR names no build folder")
        return build

    def test_the_build_passes(self):
        code, out = run("--libraries", self.build())
        self.assertEqual(code, 0, out)

    def test_the_build_treats_warnings_as_errors(self):
        # In CI the build asks for it (scripts/build.sh); where it asks, every
        # file of the tree is compiled with it.
        build = self.build()
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            werror = re.search(r"^VEDARUD_WERROR:BOOL=(\w+)$", f.read(), re.M)
        if os.environ.get("CI") == "true":
            self.assertEqual(werror.group(1) if werror else None, "ON")
        if not werror or werror.group(1) != "ON":
            self.skipTest("this build keeps warnings as warnings")
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            commands = json.load(f)
        ours = [c for c in commands if os.path.realpath(c["file"]).startswith(SOURCE_ROOT + os.sep)
                or "/CMakeFiles/" in c["file"]]
        self.assertTrue(ours)
        self.assertEqual([c["file"] for c in ours if "-Werror" not in c["command"].split()], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
