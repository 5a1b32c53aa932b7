#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Lorvo needs.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache mold clang clang-tidy clang-format python3
  qt6-base-dev qt6-base-private-dev qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev qcoro-qt6-dev
  libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev nlohmann-json3-dev qtkeychain-qt6-dev libsecret-1-0
  libavcodec-dev libavformat-dev libswresample-dev libavutil-dev
  libpulse-dev pulseaudio pulseaudio-utils espeak-ng ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxtst-dev libxi-dev libxfixes-dev libxdamage-dev
  # Which process made a window (X-Resource): the program in front may paste over a second connection.
  libxcb-res0-dev
  libudev-dev libpulse-dev
  libunwind-dev
  xvfb xauth dbus dbus-x11 gnome-keyring
  fonts-dejavu-core
  # Real programs that the typing and clipboard-paste tests deliver into, beside a
  # clipboard-history program.
  xterm xfce4-terminal vim-gtk3 mousepad parcellite xclip xdotool
  # Every HTTP request goes through libcurl; the proxy tests start a real tinyproxy.
  libcurl4-openssl-dev tinyproxy
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y --no-install-recommends "${packages[@]}"
