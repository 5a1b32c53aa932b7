#include "typefill_native/command_v.h"

#include "typefill_native/delivery_log.h"

#include <memory>

namespace typefill {

const char *postCommandV(const DeliveryPlatform &platform) {
  std::shared_ptr<platform::KeyEventSource> source = platform.keyEvents->createSource();
  if (!source) {
    return logline::kNoClipboardEventSource;
  }
  auto down = source->createKeyboardEvent(platform::keycode::kV, true);
  auto up = source->createKeyboardEvent(platform::keycode::kV, false);
  if (!down || !up) {
    return logline::kNoCommandV;
  }
  down->flags = platform::eventflag::kCommand;
  up->flags = platform::eventflag::kCommand;
  platform.keyEvents->post(*down);
  platform.keyEvents->post(*up);
  return nullptr;
}

} // namespace typefill
