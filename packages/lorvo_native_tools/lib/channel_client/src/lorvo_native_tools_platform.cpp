#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"

#include "engine/default_platform_instance.h"

namespace lorvo_native_tools {
namespace {

engine::DefaultPlatformInstance<LorvoNativeToolsPlatform> &current() {
  static engine::DefaultPlatformInstance<LorvoNativeToolsPlatform> instance;
  return instance;
}

} // namespace

std::shared_ptr<LorvoNativeToolsPlatform> LorvoNativeToolsPlatform::instance() {
  return current().get(
      [](engine::BinaryMessenger &messenger) {
        return std::make_shared<MethodChannelLorvoNativeTools>(messenger);
      },
      "lorvo_native_tools");
}

void LorvoNativeToolsPlatform::setInstance(std::shared_ptr<LorvoNativeToolsPlatform> platform) {
  current().set(std::move(platform));
}

} // namespace lorvo_native_tools
