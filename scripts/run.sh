#!/bin/sh
# Installs what is missing, builds, starts a local Janus media server and the
# local classroom service and runs the client against them. Both stop when
# the client exits. NVCLASS_NO_MEDIA_SERVER=1 leaves the media server out
# (the client then keeps its engine on this machine).
# Seed accounts: see tools/classroom-service/README.md (e.g. teacher / teach123).
set -eu
cd "$(dirname "$0")/.."
# Told before the long install and build, not after them.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: run this from a desktop session, or as: xvfb-run -a $0" >&2
    exit 1
fi
./scripts/install-deps.sh
# Only what runs here: the client and the local service.
./scripts/build.sh NvClass nvclass-service

# The logs stay after the run, for a look at what went wrong; the media
# server's configuration (it holds the run's secrets) does not.
logs=build/logs
mkdir -p "$logs"
log="$logs/nvclass-service.log"
janusdir=$(mktemp -d -t nvclass-janus.XXXXXX)
janus=""
service=""
# The services stop with the client, and run.sh ends only once they have:
# Janus takes a moment to close its sessions, more on a busy machine.
stop_services() {
    if [ -n "$service$janus" ]; then
        kill $service $janus 2>/dev/null || true
        (sleep 10; kill -9 $service $janus 2>/dev/null) &
        guard=$!
        wait $service $janus 2>/dev/null || true
        kill $guard 2>/dev/null || true
    fi
    rm -rf "$janusdir"
}
trap stop_services EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

media=""
if [ -z "${NVCLASS_NO_MEDIA_SERVER:-}" ]; then
    # Fresh secrets each run: they sign the media keys and guard room making.
    NVCLASS_JANUS_SECRET=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    NVCLASS_JANUS_ADMIN_KEY=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export NVCLASS_JANUS_SECRET NVCLASS_JANUS_ADMIN_KEY
    port=${NVCLASS_JANUS_PORT:-8188}
    ./tools/janus/run-janus.sh "$janusdir" "$port" >"$logs/janus.log" 2>&1 &
    janus=$!
    media="--media-server ws://127.0.0.1:$port"
    echo "Local media server at ws://127.0.0.1:$port (log $PWD/$logs/janus.log)"
fi

# shellcheck disable=SC2086
./build/tools/classroom-service/nvclass-service $media >"$log" 2>&1 &
service=$!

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
echo "Local classroom service at $url (log $PWD/$log)"

# Every address the client reaches, its web links included, is the local
# service's: nothing goes to the real site.
NVCLASS_CLASSROOM_URL="$url"
NVCLASS_IP_LOOKUP_URL="$url"
NVCLASS_WEB_URL="$url"
export NVCLASS_CLASSROOM_URL NVCLASS_IP_LOOKUP_URL NVCLASS_WEB_URL
echo "A second client (another user, its own home), from another terminal:"
echo "  HOME=\$(mktemp -d) NVCLASS_CLASSROOM_URL=$url NVCLASS_IP_LOOKUP_URL=$url NVCLASS_WEB_URL=$url $PWD/build/src/app/NvClass"
./build/src/app/NvClass
