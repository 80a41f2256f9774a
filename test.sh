#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and PostgreSQL
# (one throwaway PostgreSQL cluster on loopback for the whole run), then the fuzz
# targets for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
build="$root/build"
# A build that works here only because something outside packages.txt is installed
# would fail on a fresh machine: name the missing package now.
"$root/scripts/check-packages.sh" --cache "$build/CMakeCache.txt"

pgdir="$(mktemp -d /tmp/vendrel-test-pg.XXXXXX)"
cleanup() { "$build/bin/vendrel_pgcluster" stop "$pgdir/cluster" >/dev/null 2>&1 || true; rm -rf "$pgdir"; }
trap cleanup EXIT
chmod 755 "$pgdir"
if ! VENDREL_TEST_PG="$("$build/bin/vendrel_pgcluster" start "$pgdir/cluster")"; then
  echo "test.sh: PostgreSQL could not be started for the tests" >&2
  exit 1
fi
export VENDREL_TEST_PG
echo "PostgreSQL for the tests: $VENDREL_TEST_PG"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -j "${VENDREL_JOBS:-$(nproc)}" --output-on-failure --timeout 300

if [[ "${VENDREL_SKIP_FUZZ:-0}" != 1 ]]; then
  "$root/scripts/fuzz.sh"
fi
