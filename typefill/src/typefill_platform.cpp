#include "typefill/typefill_platform.h"

#include "typefill/method_channel_typefill.h"

#include "engine/service_registry.h"

#include <stdexcept>

namespace typefill {
namespace {

struct Current {
  std::shared_ptr<TypefillPlatform> platform;
  // Set for the default instance: the installed messenger it talks through. When the entry is
  // removed (its engine ended) or replaced, the default instance is made again.
  std::weak_ptr<engine::BinaryMessenger> messenger;
  bool isDefault = false;
};

Current &current() {
  static Current state;
  return state;
}

} // namespace

std::shared_ptr<TypefillPlatform> TypefillPlatform::instance() {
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
    throw std::runtime_error("typefill: no application messenger is installed");
  }
  state.platform = std::make_shared<MethodChannelTypefill>(*installed);
  state.messenger = installed;
  state.isDefault = true;
  return state.platform;
}

void TypefillPlatform::setInstance(std::shared_ptr<TypefillPlatform> platform) {
  current() = Current{std::move(platform), {}, false};
}

} // namespace typefill
