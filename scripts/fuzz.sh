#!/bin/sh
# Builds the fuzz targets of fuzz/ with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own (build-fuzz) and runs
# each for a while, on a working corpus that starts from the checked-in seeds.
#
#   ./scripts/fuzz.sh [seconds per target] [target...]
#
# Targets: frames chat replies config whiteboard (all by default); 300 seconds
# each by default. New inputs gather in build-fuzz/corpus/<target>; a finding
# stops its target and is kept in build-fuzz/findings/<target>/. A finding
# worth keeping goes into fuzz/corpus/<target> with its fix, so the seed test
# tst_fuzz_<target> guards it from then on.
set -eu
cd "$(dirname "$0")/.."

all_targets="frames chat replies config whiteboard"
usage() {
    echo "usage: $0 [seconds per target] [target...]"
    echo "targets: $all_targets (all by default); 300 seconds each by default"
}
for argument in "$@"; do
    case "$argument" in
    -h|--help) usage; exit 0 ;;
    esac
done

seconds=${1:-300}
[ $# -gt 0 ] && shift
# libFuzzer reads a -max_total_time it cannot parse as no limit at all: a
# word in its place would fuzz for ever.
case "$seconds" in
''|*[!0-9]*|0) echo "$0: seconds must be a whole number above 0, not '$seconds'" >&2
    usage >&2; exit 2 ;;
esac
targets=${*:-$all_targets}
for target in $targets; do
    case " $all_targets " in
    *" $target "*) ;;
    *) echo "$0: no fuzz target '$target'" >&2; usage >&2; exit 2 ;;
    esac
done

./scripts/install-deps.sh
if ! command -v clang++ >/dev/null 2>&1; then
    echo "The fuzz targets need clang and its libFuzzer: apt-get install clang" >&2
    exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNVCLASS_SANITIZE=address,undefined -DNVCLASS_FUZZ=ON -DNVCLASS_BUILD_BENCH=OFF \
    -DNVCLASS_PCH=OFF -DNVCLASS_UNITY=OFF
for target in $targets; do
    cmake --build build-fuzz --target "fuzz_$target"
done

status=0
for target in $targets; do
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
    echo "== fuzz_$target for $seconds s"
    ASAN_OPTIONS="fast_unwind_on_malloc=0:intercept_tls_get_addr=0" \
    LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$target/" \
        "build-fuzz/corpus/$target" "fuzz/corpus/$target" || status=1
done
exit $status
