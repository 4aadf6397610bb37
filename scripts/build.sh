#!/usr/bin/env bash
# Configures and builds into build/ (or $VEDARUD_BUILD_DIR): everything, or
# only the targets named as arguments (scripts/run.sh: vedarud_program).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VEDARUD_BUILD_DIR:-$root/build}"
cc=clang; cxx=clang++
if ! command -v clang++ >/dev/null 2>&1; then cc=gcc; cxx=g++; fi
# In CI (CI=true) a compiler warning in the project's own code fails the
# build, whatever the compiler (cmake/Project.cmake: VEDARUD_WERROR).
settings=()
if [ "${CI:-}" = "true" ]; then
  settings=(-DVEDARUD_WERROR=ON)
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${settings[@]}"
elif [ "${#settings[@]}" -gt 0 ]; then
  cmake -S "$root" -B "$build" "${settings[@]}" >/dev/null
fi
# VEDARUD_JOBS sets the number of jobs (the machine's cores by default).
jobs="${VEDARUD_JOBS:-$(nproc)}"
if [ "$#" -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "$@"
else
  cmake --build "$build" -j "$jobs"
fi
