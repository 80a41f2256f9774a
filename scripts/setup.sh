#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, then
# configures and builds into build/ (ccache, Ninja). Used by run.sh and test.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < scripts/packages.txt
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# test.sh's account of where the time went.
[[ -n "${VENDREL_PHASE_LOG:-}" ]] && printf 'packages\t%d\n' "$SECONDS" >>"$VENDREL_PHASE_LOG"
built_from=$SECONDS

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vendrel-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Hits across clones in other folders (CI builds a fresh clone elsewhere).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build="${VENDREL_BUILD_DIR:-$root/build}"
# Configure every time (cheap when nothing changed) so that a cached option from an
# earlier partial build never leaves part of the system out.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVENDREL_BUILD_GUI=ON -DVENDREL_BUILD_TESTS=ON -DVENDREL_FUZZ=OFF "$@" >/dev/null
jobs="${VENDREL_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs"
[[ -n "${VENDREL_PHASE_LOG:-}" ]] && printf 'configure and build\t%d\n' $((SECONDS - built_from)) >>"$VENDREL_PHASE_LOG"
exit 0
