#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"

namespace lorvo_native_tools {
namespace {

std::shared_ptr<LorvoNativeToolsPlatform> &current() {
  static std::shared_ptr<LorvoNativeToolsPlatform> platform;
  return platform;
}

} // namespace

std::shared_ptr<LorvoNativeToolsPlatform> LorvoNativeToolsPlatform::instance() {
  if (!current()) {
    current() = std::make_shared<MethodChannelLorvoNativeTools>(
        MethodChannelLorvoNativeTools::applicationMessenger());
  }
  return current();
}

void LorvoNativeToolsPlatform::setInstance(std::shared_ptr<LorvoNativeToolsPlatform> platform) {
  current() = std::move(platform);
}

} // namespace lorvo_native_tools
