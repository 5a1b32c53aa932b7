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

# A throwaway login keyring, created and unlocked by a random password of this run (an empty
# password creates no keyring, and every write would then wait for a prompt). It lives in the
# private runtime folder and goes with it.
secret_service_answers() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'
}
if command -v gnome-keyring-daemon >/dev/null 2>&1; then
  keyring_password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s' "$keyring_password" |
    HOME="$HOME_FOR_KEYRING" gnome-keyring-daemon --unlock --components=secrets >/dev/null || true
  unset keyring_password
  for _ in $(seq 50); do
    if secret_service_answers; then
      export LORVO_TEST_SECRET_SERVICE=1
      break
    fi
    sleep 0.1
  done
  if [ -z "${LORVO_TEST_SECRET_SERVICE:-}" ]; then
    echo "with_test_session: the throwaway keyring did not come up" >&2
  fi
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

# A private PulseAudio server for the audio tests, reached only through PULSE_SERVER: a null sink
# whose monitor is remapped into an ordinary source (the default source: programs that play into
# the sink are heard there) and a sine source. It uses no configuration of the user.
if command -v pulseaudio >/dev/null 2>&1; then
  mkdir -p "$runtime/pulse/home"
  cat >"$runtime/pulse/default.pa" <<EOF_PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native
load-module module-null-sink sink_name=lorvo_test_sink
load-module module-remap-source source_name=lorvo_test_mic master=lorvo_test_sink.monitor source_properties=device.description=Lorvo-Testmikrofon
load-module module-sine-source source_name=lorvo_test_sine rate=16000 frequency=440
set-default-sink lorvo_test_sink
set-default-source lorvo_test_mic
EOF_PA
  HOME="$runtime/pulse/home" pulseaudio --daemonize=no --exit-idle-time=-1 -n \
    -F "$runtime/pulse/default.pa" --use-pid-file=no --log-target=stderr \
    >"$runtime/pulse/log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    if PULSE_SERVER="unix:$runtime/pulse/native" pactl info >/dev/null 2>&1; then
      export PULSE_SERVER="unix:$runtime/pulse/native"
      break
    fi
    sleep 0.1
  done
  if [ -n "${PULSE_SERVER:-}" ]; then
    # A hardware microphone delivers its first samples within milliseconds. The null sink renders
    # in blocks of up to two seconds unless a recorder of its monitor asks for a short latency,
    # so a new recording would wait that long for its first audio: one quiet recorder keeps
    # asking for the whole session.
    parec --raw --device=lorvo_test_mic --latency-msec=10 >/dev/null 2>&1 &
    pids+=($!)
  else
    echo "with_test_session: the private PulseAudio server did not come up" >&2
    cat "$runtime/pulse/log" >&2 || true
  fi
fi

"$@"
