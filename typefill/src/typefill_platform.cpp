#include "typefill/typefill_platform.h"

#include "typefill/method_channel_typefill.h"

namespace typefill {
namespace {

std::shared_ptr<TypefillPlatform> &current() {
  static std::shared_ptr<TypefillPlatform> platform;
  return platform;
}

} // namespace

std::shared_ptr<TypefillPlatform> TypefillPlatform::instance() {
  if (!current()) {
    current() =
        std::make_shared<MethodChannelTypefill>(MethodChannelTypefill::applicationMessenger());
  }
  return current();
}

void TypefillPlatform::setInstance(std::shared_ptr<TypefillPlatform> platform) {
  current() = std::move(platform);
}

} // namespace typefill
