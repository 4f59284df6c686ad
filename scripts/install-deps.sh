#!/bin/sh
# Installs everything NvClass needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already installed.
set -eu

PACKAGES="
build-essential cmake ninja-build pkgconf
qtbase5-dev qtbase5-dev-tools libqt5websockets5-dev qtmultimedia5-dev libqt5svg5-dev
libqt5multimedia5-plugins gstreamer1.0-plugins-good
libcpp-httplib-dev libssl-dev libpng-dev
xvfb xauth fonts-noto-cjk pulseaudio pulseaudio-utils libpulse-dev
libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-res0-dev libxcb-composite0-dev
openbox imagemagick x11-utils xdotool
fonts-material-design-icons-iconfont fonts-noto-color-emoji
curl qt5keychain-dev procps qttranslations5-l10n
libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
gstreamer1.0-plugins-bad gstreamer1.0-nice gstreamer1.0-tools janus
"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    $SUDO apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

# The media server runs only when scripts/run.sh or a test starts it, with
# its own minimal configuration: the distribution's service (every plugin,
# HTTP and WebSocket on all interfaces) stays off.
if command -v systemctl >/dev/null 2>&1 && systemctl is-enabled janus >/dev/null 2>&1; then
    $SUDO systemctl disable --now janus >/dev/null 2>&1 || true
fi
