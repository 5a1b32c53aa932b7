#include "chordwatch/api/chordwatch_platform.h"

#include "chordwatch/api/chordwatch.h"
#include "chordwatch/api/method_channel_chordwatch.h"

#include "engine/service_registry.h"

#include <stdexcept>

namespace chordwatch {
namespace {

struct Current {
  std::shared_ptr<ChordwatchPlatform> platform;
  // Set for the default instance: the installed messenger it listens through. When the entry is
  // removed (its engine ended) or replaced, the default instance is made again, so that no new
  // listen goes to an engine that has ended.
  std::weak_ptr<engine::BinaryMessenger> messenger;
  bool isDefault = false;
};

Current &current() {
  static Current state;
  return state;
}

} // namespace

std::shared_ptr<ChordwatchPlatform> ChordwatchPlatform::instance() {
  Current &state = current();
  if (state.platform && !state.isDefault) {
    return state.platform;
  }
  const auto installed = engine::ServiceRegistry::global().find<engine::BinaryMessenger>();
  if (state.platform && installed && state.messenger.lock() == installed) {
    return state.platform;
  }
  state = Current{};
  if (!installed) {
    throw std::runtime_error("chordwatch: no application messenger is installed");
  }
  state.platform = std::make_shared<MethodChannelChordwatch>(*installed);
  state.messenger = installed;
  state.isDefault = true;
  return state.platform;
}

void ChordwatchPlatform::setInstance(std::shared_ptr<ChordwatchPlatform> platform) {
  current() = Current{std::move(platform), {}, false};
}

std::unique_ptr<HotkeyEventListen> Chordwatch::streamHotkeyEvents() {
  return ChordwatchPlatform::instance()->streamHotkeyEvents();
}

} // namespace chordwatch
