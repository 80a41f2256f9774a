#!/usr/bin/env bash
# Builds the common, platform, gate and server tests, the client test programs of every area (the
# frames, the forms, the report and chart windows, the main window, the form walker, the session,
# login and print), the print library's, the SMS agent's and the server administrator's window's
# tests, and the three programs with AddressSanitizer and UndefinedBehaviorSanitizer (gcc, build-asan/),
# starts each program once (the order its files' globals are made in checked strictly),
# and runs the tests on SQLite and PostgreSQL (one throwaway cluster), leaks checked. Any report of the
# sanitizers fails the test it came from. Too slow for every run: test.sh leaves it out
# (the tests alone took about 36 minutes at 8-11 jobs on the development machine;
# the programs of the other client areas, the print library and the agent then added about
# an hour at four jobs).
#   scripts/sanitize.sh [ctest -R regex]
# VENDREL_JOBS sets both the build's and ctest's parallelism (default: half the cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDREL_SANITIZE_DIR:-$root/build-asan}"
jobs="${VENDREL_JOBS:-$((($(nproc) + 1) / 2))}"
# vendrel_form_list is the list VendrelCltCheckForms checks the program's forms against
# (without it that test fails at its start).
targets=(vendrel_pgcluster common_tests platform_tests gate_tests server_tests
  client_frames_tests client_sales_tests client_reports_tests client_main_tests client_main_server_tests
  client_form_walker
  client_service_repair_tests client_service_steps_tests client_service_install_tests
  client_service_delivery_tests client_service_engineering_tests client_delivery_tests
  client_stock_tests client_finance_tests client_purchase_tests client_customers_tests
  client_goods_tests client_staff_tests client_partners_tests client_pickers_tests
  client_catalogues_tests client_lookups_tests client_admin_tests client_office_desk_tests
  client_office_records_tests client_office_contracts_tests client_attendance_tests
  client_dataimport_tests client_print_tests client_session_tests client_session_server_tests
  client_login_tests client_common_tests client_common_gui_tests
  print_engine_tests print_lib_tests print_designer_tests modem_tests modem_agent_tests modem_window_tests
  server_admin_ui_tests
  VendrelClt VendrelSrv modem vendrel_form_list)

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vendrel-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Leaks only inside Qt's and the system's libraries are let pass (scripts/lsan.supp);
# a leak of an object of ours fails its test. Stacks are unwound slowly but whole, so
# that a leak made through Qt is still seen to start in our code.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVENDREL_BUILD_GUI=ON -DVENDREL_BUILD_TESTS=ON -DVENDREL_FUZZ=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# Listing a program's tests after linking runs it too, under the same options.
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The programs as shipped, each started and ended at once, with every read of another
# file's global before it was made reported (the link order decides whether such a read
# finds it made, so no test of ours can show it).
for run in "VendrelClt --check-forms /nonexistent/forms.txt" "VendrelSrv --help" "modem --help"; do
  out="$(ASAN_OPTIONS="$ASAN_OPTIONS:strict_init_order=1" "$build/bin/"$run 2>&1 || true)"
  if grep -qE "AddressSanitizer|runtime error" <<<"$out"; then
    echo "sanitizer report at the start of ${run%% *}:"; echo "$out" | head -40; exit 1
  fi
done

# shellcheck source=scripts/test-cluster.sh
source "$root/scripts/test-cluster.sh"
start_test_cluster "$build" sanitize

# The programs not in the list above are not built here; ctest names them *_NOT_BUILT.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900 -E '_NOT_BUILT$' ${1:+-R "$1"}
