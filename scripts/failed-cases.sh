#!/bin/sh
# Prints the failed test cases of the last ctest run in a build folder, with
# where each failed and the first line of each sanitizer report, so the end of
# a long CI log says what went wrong without scrolling back through it.
#
#   ./scripts/failed-cases.sh build
set -eu
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
echo "---- failed cases (from $log) ----"
grep -E -A1 "^FAIL! |ERROR: (Address|Leak|Thread)Sanitizer|runtime error:|Test function timed out" "$log" \
    | grep -v "^--$" | head -n 80 || true
