#!/usr/bin/env bash
# Runs clang-tidy 14 (bug-finding checks only) and cppcheck (warnings and performance)
# over our own sources: server, common, platform, print and the SMS agent with their
# tests, and with "client" the client's too (at 4 jobs the first took over half an hour,
# the client's sources outside their tests seven minutes; a path regex narrows it). It
# needs a configured build with its compile commands and its generated moc and ui
# headers: it configures build/ (or VENDREL_BUILD_DIR) and runs the automatic moc and uic
# of every target that is not a benchmark, which builds the libraries those targets link
# first (a few minutes cold, seconds with ccache). Qt's headers and the generated files
# are not reported; clang 14 stops on a lambda that captures a structured binding (gcc
# takes it), so such a file is reported as an error and not analysed further, and
# cppcheck reports a syntax error in the formula evaluator's computed gotos. Prints each
# finding once, sorted by file; the raw outputs stay in the temporary directory it
# names. Not part of test.sh: what it reports is triaged by hand (most findings are
# aggregates that leave members to their initialisers, constants multiplied in int, and
# widgets owned by their Qt parent).
#   scripts/tidy.sh [client] [path regex]
# VENDREL_JOBS sets the number of parallel analyses (default 4).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VENDREL_BUILD_DIR:-$root/build}"
jobs="${VENDREL_JOBS:-4}"
areas="server|common|platform|print|modem"
if [[ "${1:-}" == client ]]; then
  areas="$areas|client"
  shift
fi
filter="${1:-^$root/($areas)/}"
out="$(mktemp -d /tmp/vendrel-tidy.XXXXXX)"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vendrel-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDREL_BUILD_GUI=ON \
  -DVENDREL_BUILD_TESTS=ON -DVENDREL_FUZZ=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t autogen < <(ninja -C "$build" -t targets all | grep -o '^[^:]*_autogen: phony' | sed 's/: phony//' | grep -v '^bench')
ninja -C "$build" -j "$jobs" "${autogen[@]}" >/dev/null

checks='-*,bugprone-*,clang-analyzer-*,performance-move-const-arg,performance-unnecessary-copy-initialization'
checks+=',misc-redundant-expression,cppcoreguidelines-pro-type-member-init'
# Style only here: parameters of one type side by side, the long-standing narrowing of
# sizes to int in Qt's interfaces, and like branches of declaration tables.
checks+=',-bugprone-easily-swappable-parameters,-bugprone-narrowing-conversions,-bugprone-branch-clone'
checks+=',-clang-analyzer-optin.performance.Padding'
run-clang-tidy-14 -p "$build" -j "$jobs" -quiet -checks="$checks" \
  -header-filter="^$root/($areas)/" "$filter" >"$out/clang-tidy.txt" 2>&1 || true

python3 - "$build/compile_commands.json" "$filter" "$out/cc.json" <<'EOF'
import json, re, sys
commands = json.load(open(sys.argv[1]))
json.dump([c for c in commands if re.search(sys.argv[2], c["file"])], open(sys.argv[3], "w"))
EOF
cppcheck --project="$out/cc.json" --enable=warning,performance --inline-suppr -j "$jobs" -q \
  --library=qt --library=googletest --suppress=missingInclude --suppress=missingIncludeSystem \
  --suppress='*:/usr/*' --suppress="*:$build/*" \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' >"$out/cppcheck.txt" 2>&1 || true

python3 - "$root" "$out/clang-tidy.txt" "$out/cppcheck.txt" <<'EOF'
import os, re, sys
found = set()
for name in sys.argv[2:]:
    for line in open(name, errors="replace"):
        line = re.sub(r"\x1b\[[0-9;]*m", "", line.rstrip("\n"))
        m = re.match(r"(/[^:]+)(:\d+:\d+: (warning|error|performance|portability):.*)", line)
        if m and m.group(1).startswith(sys.argv[1] + "/"):
            found.add(os.path.normpath(m.group(1)) + m.group(2))
print("\n".join(sorted(found)))
EOF
echo "raw outputs: $out" >&2
