#!/usr/bin/env bash
# After a CTest run in build folder $1: runs every failed GoogleTest case once more on its own,
# with its whole output, then lists the failed cases as <executable>.<Suite>.<Test>.
# A test executable runs all its cases in one CTest test; its output names each failed case
# ("[  FAILED  ] Suite.Test"), or, when the process died, the case it was running.
set -uo pipefail
build=$1
failed_tests="$build/Testing/Temporary/LastTestsFailed.log"
log="$build/Testing/Temporary/LastTest.log"
[ -s "$failed_tests" ] || exit 0
cp "$failed_tests" "$failed_tests.first"
cp "$log" "$log.first"

# The cases that failed in one test's output within the CTest log.
failed_cases() {
  awk -v test="$1" '
    /^[0-9]+\/[0-9]+ Test: / { current = $3; next }
    /^[0-9]+\/[0-9]+ Testing: / { current = $3; next }
    current != test { next }
    /^\[ RUN      \] / { running = $4; next }
    /^\[       OK \] / || /^\[  SKIPPED \] / { running = ""; next }
    /^\[  FAILED  \] [^ ]+\.[^ ]+/ { if (!($4 in seen)) { seen[$4] = 1; print $4 } running = ""; next }
    END { if (running != "" && !(running in seen)) print running }
  ' "$log.first"
}

listing=()
while IFS=: read -r _ test; do
  [ -n "$test" ] || continue
  mapfile -t cases < <(failed_cases "$test")
  if [ "${#cases[@]}" -eq 0 ]; then
    listing+=("$test (no case named: the executable failed outside a case)")
    echo "==== $test once more, whole ===="
    ctest --test-dir "$build" -R "^${test}\$" -V 2>&1 | tail -n 400
    continue
  fi
  for case in "${cases[@]}"; do
    listing+=("$test.$case")
    echo "==== $test.$case once more, on its own ===="
    GTEST_FILTER="$case" ctest --test-dir "$build" -R "^${test}\$" -V 2>&1 | tail -n 400
  done
done <"$failed_tests.first"
echo "==== failed in the first run:"
printf '%s\n' "${listing[@]}"
