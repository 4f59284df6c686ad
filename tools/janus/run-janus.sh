#!/bin/sh
# Runs a Janus media server in the foreground with the least it needs: the
# WebSocket transport and the VideoRoom plugin, listening on one address.
# Usage: run-janus.sh CONFIG_DIR PORT [ADDRESS]
# Secrets come from the environment, never from the command line:
#   NVCLASS_JANUS_SECRET     signs the tokens of sessions and rooms
#   NVCLASS_JANUS_ADMIN_KEY  needed to create rooms
# NVCLASS_JANUS_ICE_IFACE limits ICE to one interface (e.g. "lo" in tests).
# NVCLASS_JANUS_SESSION_TIMEOUT: seconds a silent session lives (60).
# NVCLASS_JANUS_ADMIN_PORT opens the admin API's WebSocket on that port of
# the same address, its requests signed with the admin key (tests hang up
# connections through it); closed when unset.
set -eu
dir=$1
port=$2
address=${3:-127.0.0.1}
timeout=${NVCLASS_JANUS_SESSION_TIMEOUT:-60}
case $timeout in
'' | *[!0-9]*) echo "run-janus.sh: NVCLASS_JANUS_SESSION_TIMEOUT is not a number of seconds" >&2; exit 2 ;;
esac
: "${NVCLASS_JANUS_SECRET:?NVCLASS_JANUS_SECRET must be set}"
: "${NVCLASS_JANUS_ADMIN_KEY:?NVCLASS_JANUS_ADMIN_KEY must be set}"
libs=/usr/lib/x86_64-linux-gnu/janus
[ -d "$libs" ] || libs=$(dirname "$(find /usr/lib -name libjanus_videoroom.so -print -quit)")/..

umask 077
mkdir -p "$dir/plugins" "$dir/transports" "$dir/config" "$dir/none"
ln -sf "$libs/plugins/libjanus_videoroom.so" "$dir/plugins/"
ln -sf "$libs/transports/libjanus_websockets.so" "$dir/transports/"

admin_port=${NVCLASS_JANUS_ADMIN_PORT:-}
case $admin_port in
*[!0-9]*) echo "run-janus.sh: NVCLASS_JANUS_ADMIN_PORT is not a port" >&2; exit 2 ;;
esac
admin="admin_ws = false"
if [ -n "$admin_port" ]; then
    admin="admin_ws = true
    admin_ws_port = $admin_port
    admin_ws_ip = \"$address\""
fi

nat=""
if [ -n "${NVCLASS_JANUS_ICE_IFACE:-}" ]; then
    nat="nat: { ice_enforce_list = \"$NVCLASS_JANUS_ICE_IFACE\" }"
fi
cat >"$dir/config/janus.jcfg" <<CFG
general: {
    configs_folder = "$dir/config"
    plugins_folder = "$dir/plugins"
    transports_folder = "$dir/transports"
    events_folder = "$dir/none"
    loggers_folder = "$dir/none"
    debug_level = 3
    token_auth = true
    token_auth_secret = "$NVCLASS_JANUS_SECRET"
    session_timeout = $timeout
    admin_secret = "$NVCLASS_JANUS_ADMIN_KEY"
}
media: { }
events: { broadcast = false }
$nat
CFG
cat >"$dir/config/janus.transport.websockets.jcfg" <<CFG
general: {
    json = "compact"
    ws = true
    ws_port = $port
    ws_ip = "$address"
    wss = false
}
admin: {
    $admin
}
CFG
cat >"$dir/config/janus.plugin.videoroom.jcfg" <<CFG
general: {
    admin_key = "$NVCLASS_JANUS_ADMIN_KEY"
    string_ids = true
}
CFG
exec janus -F "$dir/config" -C "$dir/config/janus.jcfg" -o
