#pragma once

#include "chordwatch/api/chordwatch_platform.h"

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"

namespace chordwatch {

// ChordwatchPlatform over the event channel "chordwatch/events" (no listen arguments). The
// messenger must outlive the listens.
class MethodChannelChordwatch : public ChordwatchPlatform {
public:
  explicit MethodChannelChordwatch(engine::BinaryMessenger &messenger);

  std::unique_ptr<HotkeyEventListen> streamHotkeyEvents() override;


private:
  engine::EventChannel channel_;
};

} // namespace chordwatch
