#!/usr/bin/env bash
# Runs a Windows test program under Wine on a terminal of its own (script(1)), which
# Wine turns into a console for it, and prints the program's XML report: what the
# program writes on the console comes back mixed with the terminal's control
# sequences, the report does not.
#   on_console.sh REPORT_FILE EMULATOR... PROGRAM [ARGUMENTS...]
set -euo pipefail
report=$1
shift
# The report is named relative to the current folder: a Windows program reads a path
# of the build host as one on its current drive, which GoogleTest does not take.
cd "$(dirname "$report")"
report=$(basename "$report")
rm -f "$report"
printf -v command ' %q' "$@" "--gtest_output=xml:$report"
script -qec "$command" /dev/null >/dev/null </dev/null || true
cat "$report"
