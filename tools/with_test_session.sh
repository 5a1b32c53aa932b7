#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own D-Bus session bus, an unlocked
# GNOME keyring answering the Secret Service, and an Xvfb display for the tests that need X11.
# Everything it starts ends with the command.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  exec dbus-run-session -- "$0" --inside "$@"
fi
shift

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export HOME_FOR_KEYRING="$runtime/home"
mkdir -p "$HOME_FOR_KEYRING"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT

# An empty password unlocks the fresh login keyring without a prompt.
if command -v gnome-keyring-daemon >/dev/null 2>&1; then
  eval "$(printf '' | HOME="$HOME_FOR_KEYRING" gnome-keyring-daemon --unlock --components=secrets)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
  export LORVO_TEST_SECRET_SERVICE=1
fi

if command -v Xvfb >/dev/null 2>&1; then
  display=:$((90 + RANDOM % 400))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    if [ -e "/tmp/.X11-unix/X${display#:}" ]; then break; fi
    sleep 0.1
  done
  export LORVO_TEST_X11_DISPLAY="$display"
fi

"$@"
