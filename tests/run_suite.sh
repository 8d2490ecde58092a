#!/usr/bin/env bash
# Runs ROWS rows of a GoogleTest program, the command after ROWS, and passes only if every one of them ran
# and passed. A program that Wine did not start, or that ended before, between or in its rows, is
# reported as that, with what it and Wine printed and its exit status: never a failure without a word,
# never a pass for rows that did not run. Exits 77 (skipped) when every row was skipped.
# Usage: run_suite.sh ROWS COMMAND...
set -uo pipefail
rows="$1"
shift
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}

count() { tr -d '\r' <"$output" | grep -a -c -E "$1"; }
# A row's end: its name, and for a row of a table, the case it was given ("..., where GetParam() = ...").
ended='[^ ]+(, where .*)? \([0-9]+ ms\)$'
passed=$(count "^\[       OK \] $ended")
skipped=$(count "^\[  SKIPPED \] $ended")
failed=$(count "^\[  FAILED  \] $ended")
started=$(count '^\[ RUN      \] ')

# Each failed row by its name, last, where a failed suite's output is read.
tr -d '\r' <"$output" | grep -a -E "^\[  FAILED  \] $ended" | sed -E 's/^\[  FAILED  \] ([^ ,]+).*/run_suite: failed: \1/'
if [ "$(count '^\[==========\] Running ')" -eq 0 ]; then
  echo "run_suite: the test program did not start its rows: '$*' ended with status $status"
  exit 1
fi
if [ $((passed + skipped + failed)) -ne "$rows" ] || [ "$started" -ne "$rows" ]; then
  last="$(tr -d '\r' <"$output" | grep -a '^\[ RUN      \] ' | tail -n 1 | cut -c 14-)"
  echo "run_suite: $((passed + skipped + failed)) of $rows rows ended; the program ended with status $status" \
    "${last:+during or after $last}"
  exit 1
fi
if [ "$status" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$skipped" -eq "$rows" ]; then
  exit 77
fi
if [ "$status" -eq 0 ] && [ "$failed" -ne 0 ]; then
  echo "run_suite: $failed rows failed, yet the program ended with status 0"
  exit 1
fi
exit "$status"
