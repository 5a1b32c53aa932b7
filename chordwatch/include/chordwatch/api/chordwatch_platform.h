#pragma once

#include "chordwatch/models/hotkey_event.h"

#include "engine/stream.h"

#include <memory>

namespace chordwatch {

// The key events of one listen of the hotkey channel. The listen lasts as long as this object;
// `events` publishes each event on the main thread, in the order the host sent them. An event
// that cannot be read is dropped and its failure goes to the uncaught-error handler.
class HotkeyEventListen {
public:
  virtual ~HotkeyEventListen() = default;
  engine::Stream<HotkeyEvent> events;
};

// The application's way to the global key events of the host: an entry of the global service
// registry. The application entry installs a MethodChannelChordwatch on the application
// messenger and removes it when that engine ends; a test installs its own. Main thread.
class ChordwatchPlatform {
public:
  virtual ~ChordwatchPlatform() = default;

  // Starts a new listen; every call is a listen of its own.
  virtual std::unique_ptr<HotkeyEventListen> streamHotkeyEvents() = 0;

  // The installed one; throws std::runtime_error when none is installed.
  static std::shared_ptr<ChordwatchPlatform> installed();
};

} // namespace chordwatch
