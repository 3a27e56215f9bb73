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
python3 tools/standin/standin.py --port "$port" --state-dir "$state" --auto-confirm "$confirm_after" >"$log" &
standin=$!
trap 'kill "$standin" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q '^READY' "$log" && break
  kill -0 "$standin" 2>/dev/null || { echo "the stand-in did not start" >&2; exit 1; }
  sleep 0.1
done
echo "stand-in: $(head -n1 "$log") (sessions confirm by themselves after ${confirm_after} s)"

./build-run/main/orvane
