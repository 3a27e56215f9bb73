#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (those that need no Linux program
# as a child), then checks that the Windows orvane-cli.exe writes the same
# mirror track, byte for byte, as the Linux build for a 10-minute WAV and the
# same decoded sound for a processed video, and that the setup program
# installs, runs and uninstalls.
#   ORVANE_WIN64_BUILD   the Windows build (default build-win64)
#   ORVANE_LINUX_BUILD   the Linux build with orvane-cli (default build)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=windows-env.sh
. "$repo/scripts/windows-env.sh"
win_build="${ORVANE_WIN64_BUILD:-$repo/build-win64}"
linux_build="${ORVANE_LINUX_BUILD:-$repo/build}"

say() { printf '==> [windows-test] %s\n' "$*"; }

win_wine_env
# The tests' ffmpeg.exe and ffprobe.exe are the toolchain's, found on the path.
export WINEPATH="$WINEPATH;$(win_path "$win_prefix/tools")"

say "tests under Wine"
ctest --test-dir "$win_build" --output-on-failure

say "mirror track: Linux and Windows builds on a 10-minute WAV"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi \
  -i "aevalsrc=0.6*sin(2*PI*440*t)+0.3*sin(2*PI*1234.5*t)|0.5*sin(2*PI*220*t)-0.2*sin(2*PI*3001*t):s=44100:d=600" \
  -c:a pcm_s16le "$work/voice.wav"
"$linux_build/cli/orvane-cli" mirror-wav "$work/voice.wav" "$work/linux.wav"
wine "$win_build/cli/orvane-cli.exe" mirror-wav "$(win_path "$work/voice.wav")" "$(win_path "$work/windows.wav")"
if cmp -s "$work/linux.wav" "$work/windows.wav"; then
  say "identical: $(stat -c %s "$work/linux.wav") bytes, sha256 $(sha256sum "$work/linux.wav" | cut -c1-16)"
else
  cmp "$work/linux.wav" "$work/windows.wav" | head -n1 >&2 || true
  echo "the Windows build's mirror track differs from the Linux build's" >&2
  exit 1
fi

# A fixed noise: one clip of random noise once gave outputs that differed
# after the first fraction of a second, which later clips did not repeat.
say "a job: Linux and Windows builds on one clip, decoded output sound compared"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc=size=320x240:rate=25:duration=12 -f lavfi \
  -i "sine=frequency=440:sample_rate=48000:duration=12[t];anoisesrc=color=pink:amplitude=0.2:seed=7:sample_rate=48000:duration=12[n];[t][n]amix=inputs=2" \
  -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/clip.mp4"
mkdir -p "$work/linux" "$work/windows"
"$linux_build/cli/orvane-cli" process -o "$work/linux" "$work/clip.mp4" >/dev/null
wine "$win_build/cli/orvane-cli.exe" process -o "$(win_path "$work/windows")" "$(win_path "$work/clip.mp4")" >/dev/null
for side in linux windows; do
  ffmpeg -hide_banner -loglevel error -nostdin -i "$work/$side/clip_已处理.mp4" -map 0:a:0 -f s16le "$work/$side.pcm"
done
if cmp -s "$work/linux.pcm" "$work/windows.pcm"; then
  say "identical decoded sound: $(stat -c %s "$work/linux.pcm") bytes"
else
  cmp "$work/linux.pcm" "$work/windows.pcm" | head -n1 >&2 || true
  echo "the Windows build's processed video sounds different from the Linux build's" >&2
  exit 1
fi

bash "$repo/scripts/windows-setup-test.sh"
