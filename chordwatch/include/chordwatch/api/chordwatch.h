#pragma once

#include "chordwatch/api/chordwatch_platform.h"

#include <memory>

namespace chordwatch {

class Chordwatch {
public:
  Chordwatch() = delete;

  // A new listen of the key events of the installed ChordwatchPlatform.
  static std::unique_ptr<HotkeyEventListen> streamHotkeyEvents();
};

} // namespace chordwatch
