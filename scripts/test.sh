#!/usr/bin/env bash
# Sets up, builds, checks the build against the layer rule (the symbols of
# the room libraries, the files each object was compiled from) and runs
# every test. Starts a private PostgreSQL 15 cluster in a temporary
# folder on 127.0.0.1 for the PostgreSQL tests and stops it afterwards, also
# when tests fail.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${VEDARUD_BUILD_DIR:-$root/build}"
python3 "$root/scripts/check-layers.py" --libraries "$build"

pgbin=/usr/lib/postgresql/15/bin
pgdir="$(mktemp -d /tmp/vedarud-pg.XXXXXX)"
pguser="$(id -un)"
runas=()
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root: use an unprivileged account.
  pguser=vedarudpg
  id "$pguser" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$pguser"
  chown "$pguser" "$pgdir"
  runas=(runuser -u "$pguser" --)
fi
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"

stop_pg() {
  "${runas[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT

pg_ok=0
if "${runas[@]}" "$pgbin/initdb" -D "$pgdir/data" -U postgres --auth=trust \
      --encoding=UTF8 --locale=C.UTF-8 >"$pgdir/initdb.log" 2>&1 \
   && "${runas[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -w -t 60 -l "$pgdir/server.log" \
      -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
      start >/dev/null; then
  pg_ok=1
  export VEDARUD_TEST_PG="127.0.0.1:$port"
  echo "PostgreSQL test server on 127.0.0.1:$port"
else
  cat "$pgdir/initdb.log" "$pgdir/server.log" 2>/dev/null || true
  if [ "${CI:-}" = "true" ]; then
    echo "The PostgreSQL test server could not start: failing (CI requires the PostgreSQL tests)." >&2
    exit 1
  fi
  echo "WARNING: no PostgreSQL test server; PostgreSQL tests are skipped." >&2
fi

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "${VEDARUD_JOBS:-$(nproc)}" "$@"
