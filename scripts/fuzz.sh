#!/usr/bin/env bash
# Fuzzes the WAV reader and the transform for longer than the CTest entry
# does: builds the clang fuzz tree, writes the seed corpus, then runs
# libFuzzer for SECONDS (default 600) on all cores given by JOBS (default 1).
# New inputs collect in build-fuzz/tests/fuzz/found; a crash leaves its input
# as crash-* in the current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
jobs="${JOBS:-1}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DORVANE_FUZZ=ON
cmake --build build-fuzz --target fuzz_wav_transform fuzz_make_seeds
dir=build-fuzz/tests/fuzz
mkdir -p "$dir/seeds" "$dir/found"
"$dir/fuzz_make_seeds" "$dir/seeds"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$dir/fuzz_wav_transform" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -jobs="$jobs" -workers="$jobs" "$dir/found" "$dir/seeds"
