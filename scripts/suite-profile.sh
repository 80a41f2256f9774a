#!/usr/bin/env bash
# Where the suite's processor time goes: each test binary of build/tests runs once,
# whole, on both backends (a throwaway PostgreSQL cluster unless VENDREL_TEST_PG names
# one), and the binaries are listed by processor time (user + system), with their
# wall time, their number of tests and the processor time per test. Run after a build:
#   scripts/suite-profile.sh [regex of binaries]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDREL_BUILD_DIR:-$root/build}"
filter="${1:-.}"
work="$(mktemp -d /tmp/vendrel-profile.XXXXXX)"
chmod 755 "$work"
cleanup() {
  [[ -n "${own_pg:-}" ]] && "$build/bin/vendrel_pgcluster" stop "$work/cluster" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z "${VENDREL_TEST_PG:-}" ]]; then
  VENDREL_TEST_PG="$("$build/bin/vendrel_pgcluster" start --owner $$ "$work/cluster")"
  own_pg=1
fi
export VENDREL_TEST_PG QT_QPA_PLATFORM=offscreen
export VENDREL_TEST_TEMPLATES="$work/templates"

rows="$work/rows"
: >"$rows"
for bin in "$build"/tests/*; do
  [[ -f "$bin" && -x "$bin" ]] || continue
  name="$(basename "$bin")"
  [[ "$name" =~ $filter ]] || continue
  tests="$("$bin" --gtest_list_tests | grep -c '^  ' || true)"
  # bash's own account of the child's processor time: user, system, wall.
  TIMEFORMAT='%U %S %R'
  { time (cd "$build/tests" && "$bin" >"$work/$name.out" 2>&1 || echo "  ($name failed: see a run of its own)" >&2); } 2>"$work/$name.time"
  read -r user sys wall < <(tail -1 "$work/$name.time")
  awk -v n="$name" -v u="$user" -v s="$sys" -v w="$wall" -v t="$tests" \
    'BEGIN { cpu = u + s; printf "%s\t%.1f\t%.1f\t%d\t%.3f\n", n, cpu, w, t, (t > 0 ? cpu / t : 0) }' >>"$rows"
  grep -h 'failed: see' "$work/$name.time" >&2 || true
done
printf '%-28s %10s %10s %7s %12s\n' binary "cpu s" "wall s" tests "cpu s/test"
sort -t$'\t' -k2,2 -rn "$rows" | awk -F'\t' '{ printf "%-28s %10.1f %10.1f %7d %12.3f\n", $1, $2, $3, $4, $5; c += $2; t += $4 }
  END { printf "%-28s %10.1f %10s %7d\n", "all", c, "", t }'
