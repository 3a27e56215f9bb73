#!/usr/bin/env bash
# Runs one Qt Test program of the Windows build under Wine: CTest's launcher
# for the cross build (cmake/mingw-w64-x86_64.cmake).
#   scripts/wine-run-test.sh PROGRAM.exe [test arguments...]
# The report goes through files, not through CTest's pipe: Wine hands the
# program's output handles on to the console hosts it starts for children run
# without a console window, and some of those hosts outlive the program, so a
# pipe would stay open and CTest would wait for it until its timeout.
set -u
# shellcheck source=windows-env.sh
. "$(dirname "$0")/windows-env.sh"
program="$1"
shift
report="$(mktemp)"
errors="$(mktemp)"
trap 'rm -f "$report" "$errors"' EXIT
wine "$program" "$@" -o "$(win_path "$report"),txt" </dev/null >/dev/null 2>"$errors"
status=$?
cat "$report"
cat "$errors" >&2
exit "$status"
