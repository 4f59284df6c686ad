#!/bin/sh
# Builds the client and its tests with sanitizers in a folder of their own and
# runs the suite there.
#
#   ./scripts/sanitize.sh            AddressSanitizer + UndefinedBehaviorSanitizer
#                                    (build-asan), the whole suite: the README's
#                                    test command (scripts/test.sh) runs this
#   ./scripts/sanitize.sh thread     ThreadSanitizer (build-tsan), the tests of
#                                    tests/app and tests/data
#
# Extra arguments go to ctest (e.g. -R tst_login). Every finding stops the
# test that made it, so a test with a finding fails. Leaks inside Qt and the
# system libraries are listed in scripts/sanitize-leaks.supp.
set -eu
cd "$(dirname "$0")/.."

mode=address
if [ "${1:-}" = "thread" ] || [ "${1:-}" = "address" ]; then
    mode=$1
    shift
fi
if [ "$mode" = "thread" ]; then
    sanitizers=thread
    folder=build-tsan
else
    sanitizers=address,undefined
    folder=build-asan
fi
# Half as many jobs again as cores (four at least): at twice as many, the
# media tests' streams starve one another on eight cores and one of them
# now and then waits past its bound.
jobs=$(( $(nproc) * 3 / 2 ))
[ "$jobs" -ge 4 ] || jobs=4

./scripts/install-deps.sh
# -O1 keeps the instrumented code quick to build and still quick to run; the
# tests' own code is built at -O0 (see tests/CMakeLists.txt).
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DNVCLASS_SANITIZE="$sanitizers" -DNVCLASS_BUILD_BENCH=OFF -DNVCLASS_SHARED_LIBS=ON
cmake --build "$folder"

run() {
    dir=$1
    shift
    status=0
    # ctest starts the tests it timed before longest first, which runs the
    # five that take minutes side by side and starves each (a hostile case
    # then ran past its 300 s): every run starts them in the listed order,
    # as a fresh clone does.
    rm -f "$dir/Testing/Temporary/CTestCostData.txt"
    xvfb-run -a -s "-screen 0 1920x1080x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || status=$?
    [ "$status" -eq 0 ] && return 0
    # LeakSanitizer's own tracer now and then dies at exit on a loaded machine
    # after every test case passed ("Tracer caught signal"), at times twice in
    # a row for a test with many threads: only a test whose every failure is
    # that one runs again, up to three times; any other failure stands.
    for attempt in 1 2 3; do
        retry=$(./scripts/tracer-failures.sh "$dir") || break
        echo "---- LeakSanitizer's tracer died in: $retry; running them again ($attempt of 3) ----"
        xvfb-run -a -s "-screen 0 1920x1080x24" \
            ctest --test-dir "$dir" --output-on-failure -R "^($retry)\$" && return 0
    done
    ./scripts/failed-cases.sh "$dir"
    return 1
}
if [ "$mode" = "thread" ]; then
    # Qt itself is not built with ThreadSanitizer, so the locks inside Qt are
    # invisible to it: the run keeps to the registry and the data layer, whose
    # threads share state.
    status=0
    run "$folder/tests/app" "$@" || status=1
    run "$folder/tests/data" "$@" || status=1
    exit $status
fi
run "$folder" "$@"
