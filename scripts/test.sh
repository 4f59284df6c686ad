#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite.
# GUI tests run offscreen; the few that need a real X server get one
# from xvfb-run. Extra arguments go to ctest (e.g. -L unit, -R tst_nexus).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
jobs=$(( $(nproc) * 2 ))
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build --output-on-failure -j "$jobs" "$@" || status=$?
[ "$status" -eq 0 ] || ./scripts/failed-cases.sh build
exit "$status"
