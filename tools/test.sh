#!/usr/bin/env bash
# Builds Lorvo with AddressSanitizer and UBSan and runs every test headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LORVO_BUILD_DIR=${LORVO_BUILD_DIR:-$root/build}
export LORVO_SANITIZE=ON
"$root/tools/build.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$root/tools/with_test_session.sh" \
  ctest --test-dir "$LORVO_BUILD_DIR" --output-on-failure -j"${LORVO_JOBS:-$(nproc)}" "$@"
