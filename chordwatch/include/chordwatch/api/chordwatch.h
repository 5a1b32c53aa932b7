#pragma once

#include "chordwatch/api/chordwatch_platform.h"

#include <memory>

namespace chordwatch {

class Chordwatch {
public:
  Chordwatch() = delete;

  // A new listen of the key events of the current ChordwatchPlatform.
  static std::unique_ptr<HotkeyEventListen> streamHotkeyEvents();
};

} // namespace chordwatch
