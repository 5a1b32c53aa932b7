#pragma once

namespace lorvo_app {

// Where the dictation controller stands between a start and the end of the stop. One phase holds
// at a time; each trigger is judged by it alone.
enum class DictationPhase {
  // Nothing runs: a start may begin, a stop finds nothing to stop.
  idle,
  // A start waits for the recorder. Starts are refused; a stop waits for the start to end.
  starting,
  // The recorder runs. Starts are refused; a stop ends the recording.
  recording,
  // A too-short recording is being stopped and thrown away. Starts are refused until the
  // recorder has stopped; a stop finds nothing recording.
  discarding,
  // A stop ends the recorder and reads the file. Starts and stops are refused.
  stopping,
  // The recording is in hand and is being transcribed, delivered and stored. Like idle for the
  // triggers: a new dictation may start meanwhile.
  processing
};

} // namespace lorvo_app
