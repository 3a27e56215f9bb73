#!/usr/bin/env bash
# Builds the Windows program against the local stand-in of the sign-in service,
# starts it under Wine on a virtual display (the `windows` platform plugin) and
# saves a screenshot of its sign-in screen.
#   scripts/windows-window.sh [OUT.png]     (default build-win64-standin/signin.png)
#   ORVANE_WINDOW_TLS=openssl   put the OpenSSL DLLs beside the program, so Qt
#                               uses its OpenSSL back end instead of Schannel
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
. "$repo/scripts/windows-env.sh"
say() { printf '==> [windows-window] %s\n' "$*"; }

build="$repo/build-win64-standin"
out="${1:-$build/signin.png}"
port="${ORVANE_STANDIN_PORT:-8444}"
state="$repo/tools/standin/state"

log="$(mktemp)"
# shellcheck source=standin.sh
. "$repo/scripts/standin.sh"
trap 'kill "${standin_pid:-}" 2>/dev/null || true; rm -f "$log" "$log.err"' EXIT
standin_start "$port" "$state" "$log" --verbose 2>"$log.err"
say "stand-in: $(head -n1 "$log")"

ORVANE_WIN64_BUILD="$build" ORVANE_WIN64_DIST="$build/dist" bash "$repo/scripts/windows-build.sh" \
  -DBUILD_TESTING=OFF -DORVANE_API_BASE_URL="https://127.0.0.1:$port/shipinxitong/api" \
  -DORVANE_EXTRA_CA_FILE="$(win_path "$state/ca.pem")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
program="$build/dist/Orvane-$version-win64"
if [ "${ORVANE_WINDOW_TLS:-schannel}" = openssl ]; then
  cp "$win_prefix"/bin/libcrypto-3-x64.dll "$win_prefix"/bin/libssl-3-x64.dll "$program/"
  cp "$win_prefix/plugins/tls/qopensslbackend.dll" "$program/plugins/tls/"
fi

win_wine_env
unset QT_PLUGIN_PATH  # the program's own qt.conf names its plugins
say "starting orvane.exe under Wine on a virtual display"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  cd "$1"
  # Under Wine the GDI font engine of Qt crashes at the first paint (in its
  # Windows font database); FreeType draws the same fonts.
  wine orvane.exe -platform windows:fontengine=freetype >"$3.wine.log" 2>&1 &
  for _ in $(seq 120); do
    xdotool search --name "Orvane" >/dev/null 2>&1 && break
    sleep 1
  done
  sleep 8  # the QR code arrives after the first sign-in request
  import -window root "$3"
  wineserver -k
' _ "$program" "$port" "$out"
say "screenshot: $out"
say "stand-in saw: $(grep -c 'wx_login' "$log.err" || true) sign-in requests"
