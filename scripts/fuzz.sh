#!/usr/bin/env bash
# Fuzzes for longer than the CTest entries do: builds the clang fuzz tree,
# writes the seed corpus, then runs libFuzzer for SECONDS (default 600) on
# all cores given by JOBS (default 1). TARGET picks what is fuzzed: "wav"
# (default; the WAV reader and the transform) or "job" (a whole process job
# on a mutated source video). New inputs collect in build-fuzz/tests/fuzz/
# found (job_found); a crash leaves its input as crash-* in the current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
jobs="${JOBS:-1}"
target="${TARGET:-wav}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DORVANE_FUZZ=ON
dir=build-fuzz/tests/fuzz
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
case "$target" in
wav) fuzzer=fuzz_wav_transform seeder=fuzz_make_seeds seeds=seeds found=found max_len=65536 timeout=20 ;;
job) fuzzer=fuzz_video_job seeder=fuzz_make_job_seeds seeds=job_seeds found=job_found max_len=32768 timeout=30 ;;
*)
  echo "fuzz.sh: TARGET is wav or job" >&2
  exit 2
  ;;
esac
cmake --build build-fuzz --target "$fuzzer" "$seeder"
mkdir -p "$dir/$seeds" "$dir/$found"
"$dir/$seeder" "$dir/$seeds"
"$dir/$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
  -jobs="$jobs" -workers="$jobs" "$dir/$found" "$dir/$seeds"
