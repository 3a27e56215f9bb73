#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#   scripts/format.sh          rewrites every tracked .cpp/.h in place
#   scripts/format.sh --check  changes nothing; lists the files that differ
#                              and fails when there are any (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."
tool="${CLANG_FORMAT:-clang-format}"
mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [ "${1:-}" != "--check" ]; then
  "$tool" -i "${files[@]}"
  exit 0
fi

if ! "$tool" --dry-run --Werror "${files[@]}"; then
  echo "format: the files above differ from .clang-format; run scripts/format.sh and commit the result" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
