#!/usr/bin/env bash
# Configures and builds into build/ (or $VEDARUD_BUILD_DIR): everything, or
# only the targets named as arguments (scripts/run.sh: vedarud_program).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEDARUD_BUILD_DIR:-$root/build}"
cc=clang; cxx=clang++
if ! command -v clang++ >/dev/null 2>&1; then cc=gcc; cxx=g++; fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
fi
# VEDARUD_JOBS sets the number of jobs (the machine's cores by default).
jobs="${VEDARUD_JOBS:-$(nproc)}"
if [ "$#" -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "$@"
else
  cmake --build "$build" -j "$jobs"
fi
