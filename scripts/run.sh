#!/bin/sh
# Installs what is missing, builds, starts the local classroom service and
# runs the client against it. The service stops when the client exits.
# Seed accounts: see tools/classroom-service/README.md (e.g. teacher / teach123).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run this from a desktop session, or as: xvfb-run -a $0" >&2
    exit 1
fi

log=$(mktemp -t nvclass-service.XXXXXX)
./build/tools/classroom-service/nvclass-service >"$log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true; rm -f "$log"' EXIT INT TERM

url=""
for _ in $(seq 1 100); do
    url=$(sed -n 's/^nvclass-service listening on \(http[^ ]*\).*/\1/p' "$log")
    [ -n "$url" ] && break
    sleep 0.1
done
if [ -z "$url" ]; then
    echo "The local classroom service did not start:" >&2
    cat "$log" >&2
    exit 1
fi
echo "Local classroom service at $url"

NVCLASS_CLASSROOM_URL="$url" NVCLASS_IP_LOOKUP_URL="$url" ./build/src/NvClass
