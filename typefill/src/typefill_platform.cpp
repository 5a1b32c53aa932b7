#include "typefill/typefill_platform.h"

#include "typefill/method_channel_typefill.h"

#include "engine/default_platform_instance.h"

namespace typefill {
namespace {

engine::DefaultPlatformInstance<TypefillPlatform> &current() {
  static engine::DefaultPlatformInstance<TypefillPlatform> instance;
  return instance;
}

} // namespace

std::shared_ptr<TypefillPlatform> TypefillPlatform::instance() {
  return current().get(
      [](engine::BinaryMessenger &messenger) {
        return std::make_shared<MethodChannelTypefill>(messenger);
      },
      "typefill");
}

void TypefillPlatform::setInstance(std::shared_ptr<TypefillPlatform> platform) {
  current().set(std::move(platform));
}

} // namespace typefill
