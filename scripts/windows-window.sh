#!/usr/bin/env bash
# Builds the Windows program against the local stand-in of the sign-in service,
# installs it with its setup program into a scratch Wine prefix, starts it
# exactly as its Start menu entry does (the link, no arguments) on a virtual
# display, and saves screenshots of the sign-in screen and, once the stand-in
# has confirmed the sign-in, of the signed-in window.
#   scripts/windows-window.sh [OUT_DIR]     (default build-win64-standin/screens)
#   ORVANE_WINDOW_TLS=schannel  leave Qt on Windows' Schannel, which under Wine
#                               rejects the stand-in's test certificate chain;
#                               by default the OpenSSL DLLs are put into the
#                               installed folder, so Qt uses its OpenSSL back end
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
. "$repo/scripts/windows-env.sh"
say() { printf '==> [windows-window] %s\n' "$*"; }

build="$repo/build-win64-standin"
out="${1:-$build/screens}"
port="${ORVANE_STANDIN_PORT:-8444}"
state="$repo/tools/standin/state"
mkdir -p "$out"

work="$(mktemp -d)"
# shellcheck source=standin.sh
. "$repo/scripts/standin.sh"
cleanup() {
  kill "${standin_pid:-}" 2>/dev/null || true
  WINEPREFIX="$work/wineprefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
standin_start "$port" "$state" "$work/standin.log" --verbose --auto-confirm 12 2>"$work/standin.err"
say "stand-in: $(head -n1 "$work/standin.log")"

ORVANE_WIN64_BUILD="$build" ORVANE_WIN64_DIST="$build/dist" bash "$repo/scripts/windows-build.sh" \
  -DBUILD_TESTING=OFF -DORVANE_API_BASE_URL="https://127.0.0.1:$port/shipinxitong/api" \
  -DORVANE_EXTRA_CA_FILE="$(win_path "$state/ca.pem")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
link_name="$(sed -n 's/^!define APP_NAME "\(.*\)"$/\1/p' "$build/packaging/setup_config.nsh")"

say "installing Orvane-$version-setup.exe into a scratch Wine prefix"
win_scratch_prefix "$work"
wine "$build/dist/Orvane-$version-setup.exe" /S
wineserver --wait
installed="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Orvane"
link="C:\\users\\$(id -un)\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\$link_name.lnk"
[ -f "$installed/orvane.exe" ] || { echo "setup installed nothing at $installed" >&2; exit 1; }
if [ "${ORVANE_WINDOW_TLS:-openssl}" = openssl ]; then
  cp "$win_prefix"/bin/libcrypto-3-x64.dll "$win_prefix"/bin/libssl-3-x64.dll "$installed/"
  cp "$win_prefix/plugins/tls/qopensslbackend.dll" "$installed/plugins/tls/"
fi

say "starting the Start menu entry on a virtual display"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  # start.exe opens the link as the shell does: its target, its working folder, no arguments
  wine start "$1" >"$3/wine.log" 2>&1
  for _ in $(seq 120); do
    xdotool search --name "Orvane" >/dev/null 2>&1 && break
    sleep 1
  done
  sleep 6  # the QR code arrives after the first sign-in request
  import -window root "$2/signin.png"
  sleep 16 # the stand-in confirms the sign-in; the window becomes the workspace
  import -window root "$2/signed-in.png"
  if ! pgrep -f orvane.exe >/dev/null; then echo "orvane.exe is no longer running" >"$3/gone"; fi
  wineserver -k
' _ "$link" "$out" "$work"
say "screenshots: $out/signin.png $out/signed-in.png"
say "stand-in saw: $(grep -c 'wx_login' "$work/standin.err" || true) sign-in requests"
if [ -f "$work/gone" ]; then
  echo "orvane.exe ended before the last screenshot; Wine said:" >&2
  tail -n 40 "$work/wine.log" >&2
  exit 1
fi
