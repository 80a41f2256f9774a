#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and PostgreSQL
# (one throwaway PostgreSQL cluster on loopback for the whole run), then the fuzz
# targets for a bounded time. Its closing lines say where the time went: the wall
# time of each phase and the ten slowest tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build"
work="$(mktemp -d /tmp/vendrel-test.XXXXXX)"
chmod 755 "$work"
export VENDREL_PHASE_LOG="$work/phases"
# One set of account-set templates for the whole run (server/core/testing/accounttemplate.h).
export VENDREL_TEST_TEMPLATES="$work/templates"
: >"$VENDREL_PHASE_LOG"

# Runs a command as a named phase and notes its wall time.
phase() {
  local name="$1" start=$SECONDS status=0
  shift
  "$@" || status=$?
  printf '%s\t%d\n' "$name" $((SECONDS - start)) >>"$VENDREL_PHASE_LOG"
  return $status
}

summary() {
  echo
  echo "== Where the time went (wall seconds)"
  awk -F'\t' '{ printf "  %-32s %6d\n", $1, $2; total += $2 } END { printf "  %-32s %6d\n", "total", total }' \
    "$VENDREL_PHASE_LOG"
  if compgen -G "$work/ctest-*.log" >/dev/null; then
    echo "== The ten slowest tests (seconds)"
    # ctest's lines: "  12/875 Test  #40: Suite.Name/SQLite ......   Passed    0.45 sec"
    sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$work"/ctest-*.log |
      sort -rn | head -10 | awk '{ printf "  %8.2f  %s\n", $1, $2 }'
  fi
}

cleanup() {
  local status=$?
  summary || true
  "$build/bin/vendrel_pgcluster" stop "$work/cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

# setup.sh notes its own two phases (packages; configure and build).
"$root/scripts/setup.sh"
# A build that works here only because something outside packages.txt is installed
# would fail on a fresh machine: name the missing package now.
"$root/scripts/check-packages.sh" --cache "$build/CMakeCache.txt"

# The cluster ends with this script, also when it is killed and the trap never runs.
if ! VENDREL_TEST_PG="$("$build/bin/vendrel_pgcluster" start --owner $$ "$work/cluster")"; then
  echo "test.sh: PostgreSQL could not be started for the tests" >&2
  exit 1
fi
export VENDREL_TEST_PG
echo "PostgreSQL for the tests: $VENDREL_TEST_PG"

export QT_QPA_PLATFORM=offscreen
jobs="${VENDREL_JOBS:-$(nproc)}"
status=0
# The PostgreSQL half of every test on both backends, then everything else (the
# SQLite half and the tests of no database).
phase "tests on PostgreSQL" ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 \
  -R '/PostgreSQL( |$)' | tee "$work/ctest-pg.log" || status=1
phase "tests on SQLite and others" ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 \
  -E '/PostgreSQL( |$)' | tee "$work/ctest-other.log" || status=1

if [[ "${VENDREL_SKIP_FUZZ:-0}" != 1 ]]; then
  phase "fuzzing" "$root/scripts/fuzz.sh" || status=1
fi
exit $status
