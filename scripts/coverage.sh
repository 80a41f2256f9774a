#!/usr/bin/env bash
# Builds every program and test with gcc's coverage counts (build-coverage/, unoptimised),
# runs the whole suite on SQLite and PostgreSQL (one throwaway cluster) and prints how many
# lines of each area ran, and the files with most lines unrun. Not part of test.sh.
#   scripts/coverage.sh                 build, run, report
#   scripts/coverage.sh server/procs    ... and then each unrun region of the files under it
# VENDREL_JOBS sets the build's and ctest's parallelism (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDREL_COVERAGE_DIR:-$root/build-coverage}"
jobs="${VENDREL_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vendrel-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export QT_QPA_PLATFORM=offscreen

# Worker threads count at once: their counts are moved atomically.
flags="-O0 --coverage -fprofile-update=atomic"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVENDREL_BUILD_GUI=ON -DVENDREL_BUILD_TESTS=ON -DVENDREL_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DCMAKE_SHARED_LINKER_FLAGS="--coverage" >/dev/null
cmake --build "$build" -j "$jobs"
# Counts of an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete

# shellcheck source=scripts/test-cluster.sh
source "$root/scripts/test-cluster.sh"
start_test_cluster "$build" coverage

status=0
ctest --test-dir "$build" -j "$jobs" --timeout 1200 -E '_NOT_BUILT$' >"$work/ctest.log" 2>&1 || {
  status=1; grep -E '\((Failed|Timeout|Subprocess aborted)\)' "$work/ctest.log" || true
}
python3 "$root/scripts/coverage.py" "$build" "$root"
[[ $# -gt 0 ]] && python3 "$root/scripts/coverage.py" "$build" "$root" "$@"
exit $status
