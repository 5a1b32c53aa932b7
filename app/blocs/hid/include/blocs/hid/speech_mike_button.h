#pragma once

#include <set>

namespace lorvo_app {

enum class SpeechMikeButton {
  record,
  stop,
  play,
  forward,
  rewind,
  eolPrio,
  insOvr,
  instr,
  scanEnd,
  f1,
  f2,
  f3,
  f4,
  command,
  scanSuccess,
};

using SpeechMikeButtons = std::set<SpeechMikeButton>;

} // namespace lorvo_app
