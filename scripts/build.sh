#!/bin/sh
# Configures NvClass into ./build (optimised, with line tables) and builds the
# given targets, or everything (the client, its tests and the benchmarks).
#
#   ./scripts/build.sh                       everything
#   ./scripts/build.sh NvClass nvclass-service   the client and the local service
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -eq 0 ]; then
    cmake --build build
else
    cmake --build build --target "$@"
fi
