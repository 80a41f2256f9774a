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
# With --gui the same folder is configured with the widgets too, and the test programs
# of every client area, of the print library and of the server's and the SMS agent's
# windows are built and run besides (headless, offscreen): they run a real server on a
# thread of the test's own process beside the widgets, and the client's timers, its
# reconnects and the print previews run on the main thread beside it. The whole run
# with --gui, 6,807 tests, took 16-19 minutes at four jobs on the shared machine (its
# first build, beside other builds, about 40 more); split it with the regex.
#   scripts/tsan.sh [--gui] [ctest -R regex]
# VENDREL_JOBS sets both the build's and ctest's parallelism (default: half the cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDREL_TSAN_DIR:-$root/build-tsan}"
jobs="${VENDREL_JOBS:-$((($(nproc) + 1) / 2))}"
targets=(vendrel_pgcluster platform_tests server_tests modem_agent_tests modem_tests)
gui=OFF
if [[ "${1:-}" == --gui ]]; then
  gui=ON
  shift
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vendrel-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Every report is printed (a test goes on after its first), with the stack of the
# second thread's lock too; the process then ends with the sanitizer's exit code. What
# Qt's and the system's libraries read and write themselves (a text's buffer that Qt
# shares between threads and frees on the last) is not checked: their counts and locks
# are unseen by the sanitizer. Our own code's reads and writes are; what it hands to
# another thread through Qt's event queue goes through net::Inbox, which marks it. A
# few tests make their save in a forked child (a file size limit, the test's threads
# running): the sanitizer stops checking in such a child, which starts no thread (one
# would end it: die_after_fork keeps its default). The children QProcess starts
# (pg_dump, pdftotext, a test of the program's own killed midway) share the parent's
# memory until they run their program; the test main keeps them out of the sanitizer's
# fork handling, which took them for forks made in the parent and left the thread that
# started one with its locks unseen, and the whole process as forked with threads
# (platform/testing/gtest_main.cpp).
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen

flags="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVENDREL_BUILD_GUI=$gui -DVENDREL_BUILD_TESTS=ON -DVENDREL_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
if [[ $gui == ON ]]; then
  # Every test program of the client's areas, of the print library and of the two
  # windows, as the configure names them (a new area is taken in by itself), and the
  # program's check of its forms (VendrelCltCheckForms: VendrelClt against a VendrelSrv,
  # given the list of forms the sources register).
  mapfile -t widget_tests < <(ninja -C "$build" -t targets all |
    sed -nE 's#^tests/((client|print)_[a-z_]+|server_admin_ui_tests|modem_window_tests): .*#\1#p' | sort -u)
  targets+=("${widget_tests[@]}" vendrel_form_list VendrelClt VendrelSrv)
fi
# Listing a program's tests after linking runs it too, under the same options.
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# shellcheck source=scripts/test-cluster.sh
source "$root/scripts/test-cluster.sh"
start_test_cluster "$build" tsan

# The programs not in the list above are not built here; ctest names them *_NOT_BUILT.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1800 -E '_NOT_BUILT$' ${1:+-R "$1"}
