#!/usr/bin/env bash
# The program's check of its forms: a real VendrelSrv, headless on a free loopback port
# with a fresh folder (and so a fresh account set), and VendrelClt --check-forms against
# it, given the forms that the sources register.
#   check-forms-test.sh <VendrelSrv> <VendrelClt> <vendrel_form_list>
set -euo pipefail
srv_bin=$1 clt_bin=$2 list_bin=$3
home=$(mktemp -d)
srv=""
cleanup() {
  if [[ -n "$srv" ]]; then
    kill "$srv" 2>/dev/null || true
    wait "$srv" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

export VENDREL_ADMIN_PASSWORD="check-forms-$$"
"$list_bin" >"$home/forms.txt"
mkdir -p "$home/server"
"$srv_bin" --headless --home "$home/server" --port 0 --listen 127.0.0.1 >"$home/server.out" 2>"$home/server.err" &
srv=$!

# The server prints its port once it listens (after creating the account set).
port=""
for _ in $(seq 1 600); do
  port=$(sed -n 's/^VendrelSrv listening on port \([0-9]*\).*/\1/p' "$home/server.out")
  [[ -n "$port" ]] && break
  if ! kill -0 "$srv" 2>/dev/null; then
    echo "VendrelSrv ended before listening:" >&2
    cat "$home/server.out" "$home/server.err" >&2
    exit 1
  fi
  sleep 0.5
done
if [[ -z "$port" ]]; then
  echo "VendrelSrv did not listen within 300 s" >&2
  cat "$home/server.out" "$home/server.err" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen VENDREL_CLIENT_HOME="$home/client"
mkdir -p "$VENDREL_CLIENT_HOME"
"$clt_bin" --check-forms "$home/forms.txt" --server "127.0.0.1:$port"
