#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the tools need.
# A quick no-op when all of them are present.
set -euo pipefail

packages=(
  build-essential g++ lld cmake ninja-build ccache pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6opengl6-dev qt6-multimedia-dev
  qt6-connectivity-dev qt6-websockets-dev qt6-webengine-dev qt6-qpa-plugins libgl-dev libegl-dev libgl1-mesa-dri
  libcjson-dev libboost-dev libboost-system-dev libboost-thread-dev libboost-stacktrace-dev libssl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libwebrtc-audio-processing-dev libopenal-dev libpulse-dev
  libqrencode-dev libzxing-dev libicu-dev libavahi-client-dev avahi-daemon
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring
  libgtest-dev libgmock-dev libbenchmark-dev clang-16 libclang-rt-16-dev llvm-16
  xvfb xauth x11-utils xdotool pulseaudio pulseaudio-utils dbus-daemon espeak-ng sox
  fonts-dejavu-core fonts-noto-cjk iproute2 imagemagick curl python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
