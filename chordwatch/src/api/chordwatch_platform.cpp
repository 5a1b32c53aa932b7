#include "chordwatch/api/chordwatch_platform.h"

#include "chordwatch/api/chordwatch.h"
#include "chordwatch/api/method_channel_chordwatch.h"

namespace chordwatch {
namespace {

std::shared_ptr<ChordwatchPlatform> &current() {
  static std::shared_ptr<ChordwatchPlatform> platform;
  return platform;
}

} // namespace

std::shared_ptr<ChordwatchPlatform> ChordwatchPlatform::instance() {
  if (!current()) {
    current() =
        std::make_shared<MethodChannelChordwatch>(MethodChannelChordwatch::applicationMessenger());
  }
  return current();
}

void ChordwatchPlatform::setInstance(std::shared_ptr<ChordwatchPlatform> platform) {
  current() = std::move(platform);
}

std::unique_ptr<HotkeyEventListen> Chordwatch::streamHotkeyEvents() {
  return ChordwatchPlatform::instance()->streamHotkeyEvents();
}

} // namespace chordwatch
