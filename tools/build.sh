#!/usr/bin/env bash
# Configures and builds Lorvo into $LORVO_BUILD_DIR (default: build/).
# LORVO_SANITIZE=ON builds with AddressSanitizer and UBSan (the test build does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LORVO_BUILD_DIR:-$root/build}
launcher=()
# The compiler cache lives in the user's own cache folder (ccache's default), so a fresh clone on
# the same machine reuses what the last build made; paths are hashed relative to the tree.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Depend mode takes the headers from the compiler's own dependency list instead of running the
# preprocessor a second time on every miss.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
compiler=()
# Clang compiles this tree's coroutines and templates in about two thirds of GCC's time, so it is
# the compiler wherever it is installed (tools/install_deps.sh installs it); LORVO_COMPILER=gcc
# builds with GCC.
if [ "${LORVO_COMPILER:-clang}" = clang ] && command -v clang++ >/dev/null 2>&1; then
  compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
elif [ "${LORVO_COMPILER:-}" = gcc ]; then
  compiler=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
fi
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${LORVO_BUILD_TYPE:-Debug}" \
  -DLORVO_SANITIZE="${LORVO_SANITIZE:-OFF}" \
  -DLORVO_BUILD_TESTS="${LORVO_BUILD_TESTS:-ON}" \
  -DLORVO_TEST_PER_CASE="${LORVO_TEST_PER_CASE:-OFF}" \
  -DLORVO_DEBUG_INFO="${LORVO_DEBUG_INFO:-full}" \
  "${launcher[@]}" "${compiler[@]}"
cmake --build "$build" -j"${LORVO_JOBS:-$(nproc)}"
