#!/usr/bin/env bash
# Sets up, builds and starts the program on the embedded database. Builds the
# program, the creation tool and the files beside them, not the tests
# (scripts/test.sh builds those).
# The first run creates build/bin/vedarud.db with the first account and a
# "Client.dat" that points at it; later runs keep both. When "Client.dat" is
# gone but vedarud.db is there, it writes a new "Client.dat" for that
# database (nothing of the database changes) and starts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" vedarud_program
build="${VEDARUD_BUILD_DIR:-$root/build}"
home="${VEDARUD_HOME:-$build/bin}"
mkdir -p "$home"
if [ ! -f "$home/Client.dat" ]; then
  if [ -e "$home/vedarud.db" ]; then
    echo "\"Client.dat\" is missing: writing one for the existing database $home/vedarud.db."
    "$build/bin/vedarud-createdb" --existing --sqlite --folder "$home"
  else
    "$build/bin/vedarud-createdb" --sqlite --folder "$home"
  fi
fi
export VEDARUD_HOME="$home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the program on a virtual display (xvfb-run)."
  exec xvfb-run -a "$build/bin/vedarud" "$@"
fi
exec "$build/bin/vedarud" "$@"
