#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"

#include "engine/service_registry.h"

#include <stdexcept>

namespace lorvo_native_tools {
namespace {

struct Current {
  std::shared_ptr<LorvoNativeToolsPlatform> platform;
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

std::shared_ptr<LorvoNativeToolsPlatform> LorvoNativeToolsPlatform::instance() {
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
    throw std::runtime_error("lorvo_native_tools: no application messenger is installed");
  }
  state.platform = std::make_shared<MethodChannelLorvoNativeTools>(*installed);
  state.messenger = installed;
  state.isDefault = true;
  return state.platform;
}

void LorvoNativeToolsPlatform::setInstance(std::shared_ptr<LorvoNativeToolsPlatform> platform) {
  current() = Current{std::move(platform), {}, false};
}

} // namespace lorvo_native_tools
