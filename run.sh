#!/usr/bin/env bash
# Installs what is missing, builds, and runs Vendrel: the server (headless when there
# is no display) and, with a display, the client beside it. Data lives in
# build/bin/data (created on first start); settings in build/bin/srvlocal.db.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
bin="$root/build/bin"
home="${VENDREL_HOME:-$bin}"

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$bin/VendrelSrv" --headless --home "$home" "$@"
fi
"$bin/VendrelSrv" --home "$home" "$@" &
srv=$!
trap 'kill $srv 2>/dev/null || true; wait $srv 2>/dev/null || true' EXIT
if [[ -x "$bin/VendrelClt" ]]; then
  "$bin/VendrelClt"
else
  wait $srv
fi
