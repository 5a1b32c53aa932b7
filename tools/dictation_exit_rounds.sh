#!/usr/bin/env bash
# Dictates and quits Lorvo ROUNDS times (default 200), each round a new Lorvo process: start,
# one held-hotkey dictation against the test session's audio server, close the window, exit.
# Counts the rounds that failed, those whose Lorvo did not end with 0 (a crash or an abort at
# exit), and libpulse's reports of a failed assertion. Runs inside the test session:
#   tools/with_test_session.sh tools/dictation_exit_rounds.sh [ROUNDS] [BUILD_DIR]
# The programs are copied first (they find their modules beside themselves), so that a build
# during the rounds does not change what runs.
set -uo pipefail
rounds=${1:-200}
build=$(realpath "${2:-build}")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

programs=$(mktemp -d)
trap 'rm -rf "$programs"' EXIT
cp "$build/bin/Lorvo" "$build/bin/lorvo_audio_encoder" "$build/bin/lorvo_secure_store" \
   "$build"/bin/lib*.so "$build/bin/lorvo_end_to_end_test" "$programs/"

log="${LOG:-/tmp/dictation_exit_rounds.log}"
: >"$log"
cd "$build/app/tests"
passed=0
for round in $(seq "$rounds"); do
  echo "=== round $round" >>"$log"
  # A new test process each round: one Lorvo start, dictation and exit in a new desktop.
  if LORVO_TEST_BINARY_DIR="$build" LORVO_EXECUTABLE="$programs/Lorvo" \
    TYPEFILL_TARGET_FIELD_HELPER="$build/bin/typefill_target_field_helper" \
    TYPEFILL_CLIPBOARD_HISTORY_HELPER="$build/bin/typefill_clipboard_history_helper" \
    QT_QPA_PLATFORM=offscreen LORVO_PLATFORM=sim \
    "$programs/lorvo_end_to_end_test" \
    --gtest_filter=EndToEnd.AHeldHotkeyDictatesIntoAnotherProgramsFieldAndKeepsTheClipboard \
    >>"$log" 2>&1; then
    passed=$((passed + 1))
  fi
done

bad_exits=$(grep -c 'closing the window ends Lorvo with 0' "$log" || true)
assertions=$(grep -c 'Assertion .* failed' "$log" || true)
echo "rounds: $rounds, passed: $passed, Lorvo not ending with 0: $bad_exits," \
  "failed assertions: $assertions (log: $log)"
[ "$passed" -eq "$rounds" ] && [ "$bad_exits" -eq 0 ] && [ "$assertions" -eq 0 ]
