#!/usr/bin/env bash
# Usage: check.sh <g++> <work folder>
# Builds coroutine_temporaries.cpp with the given GCC under AddressSanitizer and runs every form.
# The forms that follow the coroutine rule of engine/async.h must run cleanly; every other form
# must do what GCC 12.2 does with it. When the temporaries that fault with GCC 12.2 run cleanly,
# this GCC no longer has the fault, and the rule (with its comments) can go.
set -euo pipefail
gxx=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$("$gxx" -dumpfullversion)
mkdir -p "$work"
"$gxx" -std=c++20 -fcoroutines -fsanitize=address,undefined -fno-sanitize-recover=all -g1 \
  "$here/coroutine_temporaries.cpp" -o "$work/coroutine_temporaries"
failed=0
while read -r form kind expected; do
  if ASAN_OPTIONS=detect_leaks=1 "$work/coroutine_temporaries" "$form" >"$work/$form.log" 2>&1; then
    outcome=clean
  else
    outcome=faulty
  fi
  echo "$form ($kind): $outcome"
  if [ "$outcome" != "$expected" ]; then
    echo "  GCC 12.2 is $expected here, GCC $version is $outcome:"
    if [ "$kind" = named ]; then
      echo "  the coroutine rule no longer protects (output follows)"
      cat "$work/$form.log"
    else
      echo "  the coroutine rule in engine/async.h may be out of date"
    fi
    failed=1
  fi
done < <("$work/coroutine_temporaries" --list)
exit "$failed"
