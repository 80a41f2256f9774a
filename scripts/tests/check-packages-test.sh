#!/usr/bin/env bash
# The package check against this build's CMakeCache.txt: the real list passes, and a
# copy with one needed line removed fails naming exactly that package.
# Usage: check-packages-test.sh BUILD/CMakeCache.txt
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
check="$here/../check-packages.sh"
list="$here/../packages.txt"
cache="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

if ! out="$("$check" --cache "$cache" --packages "$list" 2>&1)"; then
  echo "FAIL: the project's own packages.txt was refused:"; echo "$out"; failures=$((failures + 1))
fi

# A package found through its CMake configuration, and one found through pkg-config.
cases=(libsodium-dev)
grep -q '^Qt6OpenGL_DIR:PATH=/usr' "$cache" && cases+=(libqt6opengl6-dev)
for removed in "${cases[@]}"; do
  grep -vx "$removed" "$list" >"$work/packages.txt"
  out="$("$check" --cache "$cache" --packages "$work/packages.txt" 2>&1)"
  rc=$?
  if ((rc != 1)) || ! grep -q "add to scripts/packages.txt: $removed\$" <<<"$out"; then
    echo "FAIL: without $removed the check answered $rc:"; echo "$out"; failures=$((failures + 1))
  fi
done

((failures == 0)) && echo "package check: all cases pass"
exit $((failures > 0))
