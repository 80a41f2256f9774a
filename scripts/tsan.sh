#!/usr/bin/env bash
# Builds the platform, server, SMS agent and modem tests with ThreadSanitizer (gcc,
# build-tsan/, no widgets) and runs them on SQLite and PostgreSQL (one throwaway
# cluster). The server runs its calls on a pool of workers beside its network thread,
# its checkpointer and its timers, and the agent has a thread of its own: any report of
# the sanitizer fails the test it came from (its exit code). Reports wholly inside Qt's
# own code, which is not built with the sanitizer, are let pass by scripts/tsan.supp,
# each with the reason. Too slow for every run: test.sh leaves it out (the server's
# tests run several times slower under the sanitizer; run the ones that concern a
# change with the regex).
#   scripts/tsan.sh [ctest -R regex]
# VENDREL_JOBS sets both the build's and ctest's parallelism (default: half the cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDREL_TSAN_DIR:-$root/build-tsan}"
jobs="${VENDREL_JOBS:-$((($(nproc) + 1) / 2))}"
targets=(vendrel_pgcluster platform_tests server_tests modem_agent_tests modem_tests)

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vendrel-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Every report is printed (a test goes on after its first), with the stack of the
# second thread's lock too; the process then ends with the sanitizer's exit code. What
# Qt's and the system's libraries read and write themselves (a text's buffer that Qt
# shares between threads and frees on the last) is not checked: their counts and locks
# are unseen by the sanitizer. Our own code's reads and writes are; what it hands to
# another thread through Qt's event queue goes through net::Inbox, which marks it. A
# few tests make their save in a forked child (a file size limit): it may start threads.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 ignore_noninstrumented_modules=1 die_after_fork=0 suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen

flags="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVENDREL_BUILD_GUI=OFF -DVENDREL_BUILD_TESTS=ON -DVENDREL_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
# Listing a program's tests after linking runs it too, under the same options.
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# shellcheck source=scripts/test-cluster.sh
source "$root/scripts/test-cluster.sh"
start_test_cluster "$build" tsan

# The programs not in the list above are not built here; ctest names them *_NOT_BUILT.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1800 -E '_NOT_BUILT$' ${1:+-R "$1"}
