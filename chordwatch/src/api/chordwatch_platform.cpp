#include "chordwatch/api/chordwatch_platform.h"

#include "chordwatch/api/chordwatch.h"
#include "chordwatch/api/method_channel_chordwatch.h"

#include "engine/default_platform_instance.h"

namespace chordwatch {
namespace {

engine::DefaultPlatformInstance<ChordwatchPlatform> &current() {
  static engine::DefaultPlatformInstance<ChordwatchPlatform> instance;
  return instance;
}

} // namespace

std::shared_ptr<ChordwatchPlatform> ChordwatchPlatform::instance() {
  return current().get(
      [](engine::BinaryMessenger &messenger) {
        return std::make_shared<MethodChannelChordwatch>(messenger);
      },
      "chordwatch");
}

void ChordwatchPlatform::setInstance(std::shared_ptr<ChordwatchPlatform> platform) {
  current().set(std::move(platform));
}

std::unique_ptr<HotkeyEventListen> Chordwatch::streamHotkeyEvents() {
  return ChordwatchPlatform::instance()->streamHotkeyEvents();
}

} // namespace chordwatch
