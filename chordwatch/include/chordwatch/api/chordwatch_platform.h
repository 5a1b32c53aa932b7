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

// The application's way to the global key events of the host. One process-wide instance, which
// tests may replace; by default a MethodChannelChordwatch on the application messenger installed
// in the service registry, made on first use and made again when that messenger is removed or
// replaced (its engine ended). Main thread.
class ChordwatchPlatform {
public:
  virtual ~ChordwatchPlatform() = default;

  // Starts a new listen; every call is a listen of its own.
  virtual std::unique_ptr<HotkeyEventListen> streamHotkeyEvents() = 0;

  // Throws std::runtime_error when there is no instance and no application messenger.
  static std::shared_ptr<ChordwatchPlatform> instance();
  // nullptr goes back to the default.
  static void setInstance(std::shared_ptr<ChordwatchPlatform> platform);
};

} // namespace chordwatch
