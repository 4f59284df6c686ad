#!/bin/sh
# Installs what is missing, builds the client and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and runs the
# whole suite there: every test runs once, and a memory error, undefined
# behaviour or a leak fails the test that made it.
#
#   ./scripts/test.sh [ctest arguments]      e.g. -L unit, -R tst_nexus
#
# GUI tests run offscreen; the few that need a real X server get one from
# xvfb-run. scripts/sanitize.sh thread runs the thread checks.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/sanitize.sh address "$@"
