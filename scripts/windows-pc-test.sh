#!/usr/bin/env bash
# Checks under Wine what an operator's PC does that a test machine does not:
#  1. another program (a virus scanner, a sync client) holds a job's new
#     output for a moment: held for a second the job waits and succeeds; held
#     for half a minute it fails, saying so, with nothing under the final
#     name, and the next job in that folder sweeps the left temporary away;
#  2. a source about 300 characters deep in folders with Chinese names is
#     processed and restored, each output beside its source;
#  3. in a Wine prefix whose user is named 张三 (its temporary and settings
#     folders under C:\users\张三\...), a job on a video in that user's folders.
#   ORVANE_WIN64_BUILD   the Windows build (default build-win64)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
. "$repo/scripts/windows-env.sh"
win_build="${ORVANE_WIN64_BUILD:-$repo/build-win64}"
cli="$win_build/cli/orvane-cli.exe"
holder="$win_build/tests/windows/hold_new_file.exe"

say() { printf '==> [windows-pc-test] %s\n' "$*"; }
fail() { echo "windows-pc-test: $*" >&2; exit 1; }

win_wine_env
work="$(mktemp -d)"
holder_pid=""
trap '[ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null; rm -rf "$work"' EXIT

clip() {
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25:duration="$2" -f lavfi \
    -i "sine=frequency=440:sample_rate=44100:duration=$2" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac \
    -shortest "$1"
}

# start_holder FOLDER MS: the holder watching FOLDER, once it looks.
start_holder() {
  wine "$holder" "$(win_path "$1")" "$2" >"$work/holder.log" 2>&1 &
  holder_pid=$!
  for _ in $(seq 600); do
    grep -q watching "$work/holder.log" 2>/dev/null && return
    sleep 0.1
  done
  fail "the holder did not start"
}

say "1. an output held by another program for a second: the job waits and succeeds"
held="$work/held"
mkdir -p "$held/out"
clip "$held/a.mp4" 2
start_holder "$held/out" 1000
wine "$cli" process -o "$(win_path "$held/out")" "$(win_path "$held/a.mp4")" >"$work/job.log" 2>&1 ||
  { cat "$work/job.log" "$work/holder.log" >&2; fail "the job failed while its output was held for a second"; }
wait "$holder_pid"; holder_pid=""
tr -d '\r' <"$work/holder.log" | grep -q '^held ' || fail "the holder never held the output: $(cat "$work/holder.log")"
# The job had not put its output in place while the holder held it: it waited.
tr -d '\r' <"$work/holder.log" | grep -qx 'released, still there' ||
  fail "the job finished before the hold: nothing was waited out ($(cat "$work/holder.log"))"
[ "$(ls -A "$held/out")" = "a_已处理.mp4" ] || fail "after the wait the folder holds: $(ls -A "$held/out")"

say "1. held for half a minute: the job fails, saying so, with nothing under the final name"
rm -f "$held/out/"*
start_holder "$held/out" 30000
if wine "$cli" process -o "$(win_path "$held/out")" "$(win_path "$held/a.mp4")" >"$work/job.log" 2>&1; then
  fail "the job succeeded while its output was held"
fi
grep -q '文件被其他程序占用' "$work/job.log" || { cat "$work/job.log" >&2; fail "the reason does not say the file is held"; }
kill "$holder_pid" 2>/dev/null || true
wait "$holder_pid" 2>/dev/null || true
holder_pid=""
wineserver --wait 2>/dev/null || true
if ls -A "$held/out" | grep -qv '^\.orvane-'; then fail "after the failure the folder holds: $(ls -A "$held/out")"; fi
say "   left for the sweep: $(ls -A "$held/out" | tr '\n' ' ')"
wine "$cli" process -o "$(win_path "$held/out")" "$(win_path "$held/a.mp4")" >"$work/job.log" 2>&1 ||
  { cat "$work/job.log" >&2; fail "the job after the hold failed"; }
[ "$(ls -A "$held/out")" = "a_已处理.mp4" ] || fail "the next job left: $(ls -A "$held/out")"

say "2. a source over 300 characters deep in folders with Chinese names"
deep="$work/桌面"
while [ "${#deep}" -lt 300 ]; do deep="$deep/店铺视频素材_2026年12月_第一批商品主图视频"; done
mkdir -p "$deep"
clip "$deep/商品展示视频.mp4" 2
long_source="$(win_path "$deep/商品展示视频.mp4")"
say "   the source's Windows path has ${#long_source} characters"
wine "$cli" process "$long_source" >"$work/job.log" 2>&1 || { cat "$work/job.log" >&2; fail "processing failed"; }
wine "$cli" restore "$(win_path "$deep/商品展示视频_已处理.mp4")" >"$work/job.log" 2>&1 ||
  { cat "$work/job.log" >&2; fail "restoring failed"; }
[ -s "$deep/商品展示视频_已处理_已还原.mp4" ] || fail "no restored output beside the source: $(ls -A "$deep")"

say "3. a Wine prefix whose user is 张三"
(
  export USER=张三 WINEPREFIX="$work/prefix-zh"
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
  profile="$WINEPREFIX/drive_c/users/张三"
  [ -d "$profile" ] || fail "Wine made no profile folder for 张三: $(ls "$WINEPREFIX/drive_c/users")"
  mkdir -p "$profile/Desktop/视频"
  clip "$profile/Desktop/视频/新品.mp4" 2
  # Windows paths of the user's own, and the temporary folder Windows gives
  wine "$cli" process 'C:\users\张三\Desktop\视频\新品.mp4' >"$work/job.log" 2>&1 ||
    { cat "$work/job.log" >&2; fail "the job in 张三's folders failed"; }
  [ -s "$profile/Desktop/视频/新品_已处理.mp4" ] || fail "no output in 张三's folders"
  # Windows' temporary and settings folders of that user (the console's code
  # page would garble the name if we asked cmd for %TEMP%)
  for folder in AppData/Local AppData/Roaming; do
    [ -d "$profile/$folder" ] || fail "no $folder in 张三's profile"
  done
  wineserver -k 2>/dev/null || true
)
say "passed"
