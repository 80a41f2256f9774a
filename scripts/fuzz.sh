#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one for a
# bounded time (VENDREL_FUZZ_SECONDS, default 10: eight targets in about 80 s) from its seed corpus.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVENDREL_FUZZ=ON -DVENDREL_BUILD_TESTS=OFF -DVENDREL_BUILD_GUI=OFF
fi
cmake --build "$build" -j "${VENDREL_JOBS:-$(nproc)}"
secs="${VENDREL_FUZZ_SECONDS:-10}"
status=0
for target in "$build"/bin/fuzz_*; do
  [[ -f "$target" && -x "$target" ]] || continue
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/${name#fuzz_}"
  args=("$corpus")
  [[ -d "$seeds" ]] && args+=("$seeds")
  echo "fuzzing $name for ${secs}s"
  if ! "$target" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
       -artifact_prefix="$build/" "${args[@]}" >"$build/$name.log" 2>&1; then
    echo "FUZZ FAILURE in $name; tail of its log:"; tail -40 "$build/$name.log"; status=1
  fi
done
exit $status
