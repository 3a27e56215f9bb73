#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the app against the local stand-in
# of the sign-in service, starts the stand-in, then the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

port="${ORVANE_STANDIN_PORT:-8443}"
confirm_after="${ORVANE_STANDIN_CONFIRM:-8}"
state="$PWD/tools/standin/state"
base="https://127.0.0.1:${port}/shipinxitong/api"

cmake -S . -B build-run -G Ninja -DBUILD_TESTING=OFF \
  -DORVANE_API_BASE_URL="$base" -DORVANE_EXTRA_CA_FILE="$state/ca.pem"
cmake --build build-run --target orvane

log="$(mktemp)"
. scripts/standin.sh
trap 'kill "${standin_pid:-}" 2>/dev/null || true; rm -f "$log"' EXIT
standin_start "$port" "$state" "$log" --auto-confirm "$confirm_after"
echo "stand-in: $(head -n1 "$log") (sessions confirm by themselves after ${confirm_after} s)"

# The app runs as a child we wait for, so that a SIGTERM, SIGHUP or Ctrl-C
# sent to this script stops the app too, and the stand-in with it (EXIT).
./build-run/main/orvane &
app=$!
stop_app() { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; }
trap 'stop_app; exit 143' TERM
trap 'stop_app; exit 129' HUP
trap 'stop_app; exit 130' INT
status=0
wait "$app" || status=$?
exit "$status"
