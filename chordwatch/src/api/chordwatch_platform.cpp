#include "chordwatch/api/chordwatch_platform.h"

#include "chordwatch/api/chordwatch.h"

#include "engine/channel_client.h"

namespace chordwatch {

std::shared_ptr<ChordwatchPlatform> ChordwatchPlatform::installed() {
  return engine::installedChannelClient<ChordwatchPlatform>("chordwatch");
}

std::unique_ptr<HotkeyEventListen> Chordwatch::streamHotkeyEvents() {
  return ChordwatchPlatform::installed()->streamHotkeyEvents();
}

} // namespace chordwatch
