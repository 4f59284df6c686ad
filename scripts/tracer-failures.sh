#!/bin/sh
# Names the failed tests of the last ctest run in a build folder when every
# one of them failed only because LeakSanitizer's own tracer died at exit
# ("Tracer caught signal", with every test case passed and no finding):
# prints their names joined by "|" and succeeds. Fails (printing nothing)
# when any failed test shows anything else: a failed case, a sanitizer
# finding, a time-out, or no tracer failure at all.
#
#   ./scripts/tracer-failures.sh build-asan
set -eu
dir=$1/Testing/Temporary
[ -s "$dir/LastTestsFailed.log" ] || exit 1
names=""
for name in $(cut -d: -f2 "$dir/LastTestsFailed.log"); do
    output=$(awk -v name="$name" '
        $0 ~ "^[0-9]+/[0-9]+ Test: " name "$" { inside = 1; next }
        inside && /^<end of output>$/ { exit }
        inside { print }' "$dir/LastTest.log")
    printf '%s\n' "$output" | grep -q "Tracer caught signal" || exit 1
    if printf '%s\n' "$output" | grep -Eq \
        "^FAIL! |ERROR: (Address|Leak)Sanitizer: |runtime error:|Test function timed out|Totals: [0-9]+ passed, [1-9]"; then
        exit 1
    fi
    names="${names:+$names|}$name"
done
printf '%s\n' "$names"
