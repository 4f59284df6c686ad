#!/bin/sh
# Installs what is missing, builds, and starts the client. Without a display
# it says how to get one.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run this from a desktop session, or under xvfb-run -a $0" >&2
    exit 1
fi
exec ./build/src/NvClass
