#!/usr/bin/env bash
# Checks that every package the configured build found on this machine comes from a
# Debian package that scripts/packages.txt lists or pulls in through Depends (the way
# setup.sh installs them: without recommends). A build that only works here because
# something else happened to be installed fails on a fresh machine; this names it.
#
# Looked at: the CMake package configurations (`<Name>_DIR` entries of CMakeCache.txt
# under /usr) and the libraries found through pkg-config (`pkgcfg_lib_*`). Optional
# finds of other packages' configurations (OpenGL, Vulkan libraries) are not ours.
#
# Usage: check-packages.sh [--cache build/CMakeCache.txt] [--packages scripts/packages.txt]
# Exit status 0 when everything is covered, 1 naming the missing packages, 2 on bad use.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VENDREL_BUILD_DIR:-$root/build}/CMakeCache.txt"
packages="$root/scripts/packages.txt"
while (($#)); do
  case "$1" in
    --cache) cache="$2"; shift 2 ;;
    --packages) packages="$2"; shift 2 ;;
    *) echo "check-packages: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -r "$cache" ]] || { echo "check-packages: no $cache (configure first)" >&2; exit 2; }
[[ -r "$packages" ]] || { echo "check-packages: no $packages" >&2; exit 2; }

# Files that stand for what the build found: a configuration's own file, or a library.
found=()
while IFS='=' read -r key value; do
  name="${key%%:*}"
  case "$key" in
    *_INCLUDE_DIR:*) continue ;;
    *_DIR:PATH)
      [[ "$value" == /usr/* && -d "$value" ]] || continue
      pkg="${name%_DIR}"
      lower="$(tr '[:upper:]' '[:lower:]' <<<"$pkg")"
      for f in "$value/${pkg}Config.cmake" "$value/${lower}-config.cmake"; do
        [[ -e "$f" ]] && { found+=("$f"); break; }
      done
      ;;
    pkgcfg_lib_*:FILEPATH)
      [[ "$value" == /usr/* && -e "$value" ]] && found+=("$value")
      ;;
  esac
done < <(grep -E '^[A-Za-z0-9_]+:(PATH|FILEPATH)=' "$cache")

# What setup.sh installs: the listed packages and everything they depend on.
listed=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  listed+=("$pkg")
done <"$packages"
declare -A closure=()
if ((${#listed[@]})); then
  while read -r pkg; do
    pkg="${pkg#<}"; pkg="${pkg%>}"; pkg="${pkg%%:*}"
    closure["$pkg"]=1
  done < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
             --no-replaces --no-enhances "${listed[@]}" 2>/dev/null | grep -v '^ ')
fi

# One dpkg call for all files: each call reads the whole package database.
declare -A owner=()
if ((${#found[@]})); then
  while IFS= read -r line; do
    [[ "$line" == diversion* ]] && continue
    owner["${line#*: }"]="${line%%: *}"
  done < <(dpkg -S "${found[@]}" 2>/dev/null || true)
fi

missing=()
declare -A reported=()
for f in "${found[@]}"; do
  owners="${owner[$f]:-}"
  if [[ -z "$owners" ]]; then
    echo "check-packages: $f belongs to no installed package" >&2
    missing+=("$f")
    continue
  fi
  covered=0
  IFS=', ' read -r -a names <<<"$owners"
  for name in "${names[@]}"; do
    [[ -n "${closure[${name%%:*}]:-}" ]] && covered=1
  done
  first="${names[0]%%:*}"
  if ((!covered)) && [[ -z "${reported[$first]:-}" ]]; then
    reported["$first"]=1
    missing+=("$first")
    echo "check-packages: the build needs $first ($f), which $(basename "$packages") neither lists" \
      "nor pulls in through Depends" >&2
  fi
done
if ((${#missing[@]})); then
  echo "check-packages: add to scripts/packages.txt: ${missing[*]}" >&2
  exit 1
fi
echo "check-packages: all ${#found[@]} configurations and libraries the build found come from $(basename "$packages")"
