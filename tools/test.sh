#!/usr/bin/env bash
# Builds Lorvo with AddressSanitizer and UBSan and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LORVO_BUILD_DIR=${LORVO_BUILD_DIR:-$root/build}
export LORVO_SANITIZE=${LORVO_SANITIZE:-ON}
"$root/tools/build.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Twice as many tests as cores run at once (LORVO_TEST_JOBS): many of them wait on the display,
# the audio server or a helper process more than they compute. When tests fail, each failed case
# runs once more on its own at the very end, with its whole output, where a log that keeps only
# its last lines still shows why; then the failed cases are listed by name. The exit code stays
# the one of the first run.
exec "$root/tools/with_test_session.sh" bash -c '
  build=$1 rerun=$2
  shift 2
  ctest --test-dir "$build" --output-on-failure -j"${LORVO_TEST_JOBS:-$((2 * $(nproc)))}" "$@" && exit 0
  rc=$?
  "$rerun" "$build"
  exit "$rc"' test.sh "$LORVO_BUILD_DIR" "$root/tools/rerun_failed_cases.sh" "$@"
