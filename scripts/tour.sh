#!/bin/sh
# Takes the pictures of the README's tour: runs the whole-lesson test and the
# student's window test under Xvfb with NVCLASS_TOUR_DIR set, so they save
# the windows at their key points into docs/tour. Build first
# (scripts/build.sh).
set -eu
cd "$(dirname "$0")/.."
mkdir -p docs/tour
NVCLASS_TOUR_DIR="$PWD/docs/tour" exec xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build --output-on-failure -R '^(tst_wholelesson|tst_tourstudent)$'
