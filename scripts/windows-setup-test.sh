#!/usr/bin/env bash
# Checks the setup program under Wine, in a scratch Wine prefix of its own:
#  1. a silent install for the current user puts the program, its Start menu
#     entry and its uninstall entry in place; orvane-cli.exe runs from the
#     installed folder alone (no toolchain folder on Wine's path) and makes
#     the mirror-track version of a video there; the silent uninstall leaves
#     no folder, no Start menu entry and no uninstall entry behind;
#  2. a silent install for all users (/ALLUSERS) goes to Program Files, and
#     its uninstaller removes what setup wrote but a file the user put there.
#   scripts/windows-setup-test.sh [SETUP.exe]   (default: the one in dist/)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
. "$repo/scripts/windows-env.sh"
say() { printf '==> [windows-setup-test] %s\n' "$*"; }
fail() { echo "windows-setup-test: $*" >&2; exit 1; }

setup="${1:-$(ls "${ORVANE_WIN64_DIST:-$repo/dist}"/Orvane-*-setup.exe | head -n1)}"
[ -f "$setup" ] || fail "no setup program at $setup"

work="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
say "creating the scratch Wine prefix"
win_scratch_prefix "$work"

# wine_quiet PROGRAM ARGS...: runs a Windows program and waits until it and
# everything it started (an uninstaller copies itself and goes on) are done.
wine_quiet() { wine "$@"; local rc=$?; wineserver --wait; return $rc; }

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane'
has_key() { wine reg query "$1\\$uninstall_key" >/dev/null 2>&1; }
# the Start menu entry and the uninstall entry carry the name and version
# the build gave the setup
config="${ORVANE_WIN64_BUILD:-$repo/build-win64}/packaging/setup_config.nsh"
link_name="$(sed -n 's/^!define APP_NAME "\(.*\)"$/\1/p' "$config")"
version="$(sed -n 's/^!define APP_VERSION "\(.*\)"$/\1/p' "$config")"
[ -n "$link_name" ] && [ -n "$version" ] || fail "no display name or version in $config"
users="$WINEPREFIX/drive_c/users/$(id -un)"

say "1. silent install for the current user"
wine_quiet "$setup" /S || fail "setup /S exited with $?"
installed="$users/AppData/Local/Programs/Orvane"
for f in orvane.exe orvane-cli.exe logo.ico uninstall.exe qt.conf plugins/platforms/qwindows.dll; do
  [ -f "$installed/$f" ] || fail "setup did not install $f into $installed"
done
user_link="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$link_name.lnk"
[ -f "$user_link" ] || fail "no Start menu entry at $user_link"
has_key HKCU || fail "no uninstall entry under HKCU"
wine reg query "HKCU\\$uninstall_key" /v DisplayVersion | tr -d '\r' | grep -qF "REG_SZ    $version" ||
  fail "the uninstall entry does not name version $version"

say "   orvane-cli.exe --help and a job, from the installed folder"
wine "$installed/orvane-cli.exe" --help >"$work/help.txt" 2>&1 || fail "orvane-cli.exe --help failed: $(head -c 400 "$work/help.txt")"
grep -q "orvane-cli process" "$work/help.txt" || fail "orvane-cli.exe --help printed no usage"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc=size=160x120:rate=25:duration=2 \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -c:v mpeg4 -c:a aac -shortest "$work/clip.mp4"
mkdir "$work/out"
wine "$installed/orvane-cli.exe" process -o "$(win_path "$work/out")" "$(win_path "$work/clip.mp4")" >"$work/job.txt" 2>&1 ||
  fail "the installed orvane-cli.exe failed a job: $(head -c 600 "$work/job.txt")"
out="$(ls "$work/out"/*.mp4 2>/dev/null | head -n1)"
[ -n "$out" ] || fail "the job wrote no video"
[ "$(ffprobe -v error -select_streams a -show_entries stream=codec_name,channels -of csv=p=0 "$out")" = "aac,2" ] ||
  fail "the job's output has no stereo AAC sound"

say "   silent uninstall"
wine_quiet "$installed/uninstall.exe" /S || fail "uninstall /S exited with $?"
[ ! -e "$installed" ] || fail "the install folder is still there: $(cd "$installed" && find . | head)"
[ ! -e "$user_link" ] || fail "the Start menu entry is still there"
! has_key HKCU || fail "the uninstall entry under HKCU is still there"

say "2. silent install for all users"
wine_quiet "$setup" /S /ALLUSERS || fail "setup /S /ALLUSERS exited with $?"
machine="$WINEPREFIX/drive_c/Program Files/Orvane"
all_link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$link_name.lnk"
[ -f "$machine/orvane.exe" ] || fail "setup /ALLUSERS did not install into $machine"
[ -f "$all_link" ] || fail "no all-users Start menu entry"
has_key HKLM || fail "no uninstall entry under HKLM"
echo "mine" >"$machine/notes.txt"
wine_quiet "$machine/uninstall.exe" /S || fail "the all-users uninstall exited with $?"
[ "$(cd "$machine" && find . -mindepth 1)" = "./notes.txt" ] ||
  fail "the uninstaller did not remove exactly what setup installed: $(cd "$machine" && find . -mindepth 1 | head)"
[ ! -e "$all_link" ] || fail "the all-users Start menu entry is still there"
! has_key HKLM || fail "the uninstall entry under HKLM is still there"
say "install, job and uninstall checked in both modes"
