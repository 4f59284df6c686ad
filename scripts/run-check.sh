#!/bin/sh
# Checks the README's run command on this machine: run.sh must bring up the
# local services and the client's login window; the client is then closed,
# and run.sh must stop the services it started.
set -eu
cd "$(dirname "$0")/.."
log=$(mktemp -t nvclass-run-check.XXXXXX)
trap 'rm -f "$log"' EXIT
# A session of its own, so that a failed check can stop everything it started.
setsid xvfb-run -a -s "-screen 0 1920x1080x24" ./scripts/run.sh >"$log" 2>&1 &
runner=$!

fail() {
    echo "run-check: $1" >&2
    tail -n 40 "$log" >&2
    kill -- "-$runner" 2>/dev/null || true
    exit 1
}

# run.sh installs and builds first: on a fresh machine that takes a while.
client=""
for _ in $(seq 1 1200); do
    if grep -q "into NewLoginWidget::ShowLoginWindow" "$log"; then
        script=$(pgrep -P "$runner" -f 'scripts/run.sh' | head -n 1 || true)
        [ -n "$script" ] && client=$(pgrep -P "$script" -f 'build/src/app/NvClass' | head -n 1 || true)
        [ -n "$client" ] && break
    fi
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended before the login window showed"
    sleep 1
done
[ -n "$client" ] || fail "no login window within 20 minutes"

kill "$client"
for _ in $(seq 1 30); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 1
done
kill -0 "$runner" 2>/dev/null && fail "run.sh kept running after the client closed"
left=$(pgrep -a -s "$runner" -f 'nvclass-service|janus' || true)
[ -z "$left" ] || fail "a service run.sh started outlived it: $left"
echo "run-check: the client showed its login window against the local services, which stopped with it"
