#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (those that need no Linux program
# as a child), then checks that the Windows orvane-cli.exe writes the same
# mirror track, byte for byte, as the Linux build for a 10-minute WAV, that the
# math functions FFmpeg's DLLs run on give the Linux C library's results and
# processed videos the same decoded sound, that jobs hold up on what an
# operator's PC does (windows-pc-test.sh), and that the setup program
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

say "math functions: the Linux C library and the library FFmpeg's DLLs link"
src="$repo/scripts/windows-math/same_results.c"
gcc -O2 -std=c11 -fno-builtin -o "$work/same_results" "$src" -lm
$win_triple-gcc -O2 -std=c11 -fno-builtin -D__CRT__NO_INLINE -o "$work/same_results.exe" "$src" \
  "$win_prefix/lib/liblinuxmath.a"
"$work/same_results" >"$work/math-linux.txt"
wine "$work/same_results.exe" | tr -d '\r' >"$work/math-windows.txt"
if diff "$work/math-linux.txt" "$work/math-windows.txt" >"$work/math.diff"; then
  say "identical: $(wc -l <"$work/math-linux.txt") checksums"
else
  cat "$work/math.diff" >&2
  echo "the Windows math functions give other results than Linux's" >&2
  exit 1
fi

# Pink noise of these seeds made the AAC encoder choose differently on
# Windows while FFmpeg's DLLs used the MinGW runtime's math (103 and 106);
# seed 7 never did.
say "a job: Linux and Windows builds on clips with noise, decoded output sound compared"
for seed in 7 103 106; do
  clip="$work/clip-$seed.mp4"
  ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc=size=320x240:rate=25:duration=12 -f lavfi \
    -i "sine=frequency=440:sample_rate=48000:duration=12[t];anoisesrc=color=pink:amplitude=0.2:seed=$seed:sample_rate=48000:duration=12[n];[t][n]amix=inputs=2" \
    -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$clip"
  rm -rf "$work/linux" "$work/windows" && mkdir -p "$work/linux" "$work/windows"
  # the jobs' progress lines only when a job fails
  "$linux_build/cli/orvane-cli" process -o "$work/linux" "$clip" >"$work/job.log" 2>&1 ||
    { cat "$work/job.log" >&2; exit 1; }
  wine "$win_build/cli/orvane-cli.exe" process -o "$(win_path "$work/windows")" "$(win_path "$clip")" \
    >"$work/job.log" 2>&1 || { cat "$work/job.log" >&2; exit 1; }
  for side in linux windows; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/$side/clip-${seed}_已处理.mp4" -map 0:a:0 -f s16le \
      "$work/$side.pcm"
  done
  if cmp -s "$work/linux.pcm" "$work/windows.pcm"; then
    say "seed $seed: identical decoded sound, $(stat -c %s "$work/linux.pcm") bytes"
  else
    cmp "$work/linux.pcm" "$work/windows.pcm" | head -n1 >&2 || true
    echo "seed $seed: the Windows build's processed video sounds different from the Linux build's" >&2
    exit 1
  fi
done

bash "$repo/scripts/windows-pc-test.sh"
bash "$repo/scripts/windows-setup-test.sh"
