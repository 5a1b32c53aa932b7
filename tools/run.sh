#!/usr/bin/env bash
# Builds Lorvo, starts the local development backend and runs the program against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LORVO_BUILD_DIR=${LORVO_BUILD_DIR:-$root/build-run}
export LORVO_BUILD_TYPE=${LORVO_BUILD_TYPE:-RelWithDebInfo}
export LORVO_BUILD_TESTS=OFF
# The real desktop platform: dictated text reaches the program in front.
export LORVO_PLATFORM=${LORVO_PLATFORM:-linux}
if [ "$LORVO_PLATFORM" = linux ] && [ -z "${DISPLAY:-}" ]; then
  echo "tools/run.sh: DISPLAY is not set; Lorvo runs on the X11 desktop, start it from a" \
    "desktop session (LORVO_PLATFORM=sim QT_QPA_PLATFORM=offscreen runs the simulation)" >&2
  exit 1
fi
"$root/tools/build.sh"
bin="$LORVO_BUILD_DIR/bin"
port=${LORVO_DEV_BACKEND_PORT:-8787}
backend_pid=""
if [ -x "$bin/lorvo_dev_backend" ]; then
  # Accounts and sessions are kept in the backend's data folder, so a second run stays signed in.
  data_args=()
  if [ -n "${LORVO_DEV_BACKEND_DATA:-}" ]; then
    data_args=(--data "$LORVO_DEV_BACKEND_DATA")
  fi
  "$bin/lorvo_dev_backend" --port "$port" "${data_args[@]}" &
  backend_pid=$!
  trap 'kill $backend_pid 2>/dev/null || true' EXIT
  export LORVO_BACKEND_URL=${LORVO_BACKEND_URL:-http://127.0.0.1:$port}
  export LORVO_UPDATE_HOST=${LORVO_UPDATE_HOST:-http://127.0.0.1:$port}
  export LORVO_CRASH_REPORT_ENDPOINT=${LORVO_CRASH_REPORT_ENDPOINT:-http://127.0.0.1:$port/crash-reports/v1/report}
fi
"$bin/Lorvo" "$@"
