# Sourced: starts the local stand-in of the sign-in service in the background
# and waits for its READY line.
#   standin_start PORT STATE_DIR LOG [stand-in options...]   sets standin_pid
# shellcheck shell=bash
standin_start() {
  local port="$1" state="$2" log="$3"
  shift 3
  python3 "$(dirname "${BASH_SOURCE[0]}")/../tools/standin/standin.py" \
    --port "$port" --state-dir "$state" "$@" >"$log" &
  standin_pid=$!
  for _ in $(seq 100); do
    grep -q '^READY' "$log" && return 0
    kill -0 "$standin_pid" 2>/dev/null || { echo "the stand-in did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "the stand-in did not answer" >&2
  return 1
}
