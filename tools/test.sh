#!/usr/bin/env bash
# Builds Lorvo with AddressSanitizer and UBSan and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LORVO_BUILD_DIR=${LORVO_BUILD_DIR:-$root/build}
export LORVO_SANITIZE=ON
"$root/tools/build.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# When cases fail, their output is printed once more at the very end, where a log that keeps only
# its last lines still shows why; the exit code stays the one of the first run.
exec "$root/tools/with_test_session.sh" bash -c '
  ctest --test-dir "$0" --output-on-failure -j"${LORVO_JOBS:-$(nproc)}" "$@" && exit 0
  rc=$?
  failed="$0/Testing/Temporary/LastTestsFailed.log"
  if [ -s "$failed" ]; then
    cp "$failed" "$failed.first"
    echo "==== the failed cases once more, one at a time, with their whole output ===="
    ctest --test-dir "$0" --rerun-failed -V -j1 2>&1 | tail -n 400 || true
    echo "==== failed in the first run:"
    cat "$failed.first"
  fi
  exit "$rc"' "$LORVO_BUILD_DIR" "$@"
