#!/usr/bin/env python3
"""The layer check: every source file lives in a room, and includes only from
its own room and from the rooms below it. The table of rooms below is the one
place that names them, from the ground up: one line, one level; rooms on one
line are siblings and never include each other. Run by .ci/run.
"""

import os
import re
import subprocess
import sys

ROOMS = [
    ["components"],  # db, grid, report, ui, approvers, base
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
# includes from them.
TOP = ["tests", "bench"]

# Build support that belongs to no room.
OUTSIDE_ALLOWED = {"cmake/pch.cpp"}

SOURCE = re.compile(r".*\.(c|cc|cpp|cxx|h|hh|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

LEVEL = {room: level for level, rooms in enumerate(ROOMS) for room in rooms}


def describe(room):
    if room in TOP:
        return room + "/ (tests and benchmarks)"
    return "%s/ (level %d)" % (room, LEVEL[room] + 1)


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    os.chdir(root)
    files = subprocess.run(["git", "ls-files"], capture_output=True, text=True, check=True).stdout.split()
    faults = []
    for path in files:
        if not SOURCE.match(path) or not os.path.isfile(path):
            continue
        room = path.split("/", 1)[0]
        if room not in LEVEL and room not in TOP:
            if path not in OUTSIDE_ALLOWED:
                faults.append("%s: a source file outside the rooms" % path)
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                # A name beside the file (tests' own helpers) stays in its room.
                if os.path.isfile(os.path.join(os.path.dirname(path), name)):
                    continue
                target = name.split("/", 1)[0]
                if "/" not in name or not os.path.isfile(name):
                    continue  # generated in the build folder, or not ours
                if target == room or room in TOP:
                    continue
                if target in TOP:
                    faults.append("%s:%d: includes %s from %s" % (path, number, name, describe(target)))
                elif target not in LEVEL:
                    faults.append("%s:%d: includes %s, which lies outside the rooms" % (path, number, name))
                elif LEVEL[target] >= LEVEL[room]:
                    way = "beside" if LEVEL[target] == LEVEL[room] else "above"
                    faults.append("%s:%d: includes %s from %s, %s %s" %
                                  (path, number, name, describe(target), way, describe(room)))
    if faults:
        print("The layer check failed: a room includes only from itself and the rooms below it.")
        print("\n".join(faults))
        return 1
    print("The layer check passed: %d rooms, no include runs upward or sideways." % len(LEVEL))
    return 0


if __name__ == "__main__":
    sys.exit(main())
