#include "typefill_native/paste_keys.h"

#include "typefill_native/delivery_log.h"

#include <memory>

namespace typefill {
namespace {

struct KeyStroke {
  std::uint16_t keyCode;
  std::uint64_t flags;
};

// Command stands for Control on this platform's keyboards.
KeyStroke strokeOf(platform::PasteKeys keys) {
  switch (keys) {
  case platform::PasteKeys::ControlShiftV:
    return {platform::keycode::kV, platform::eventflag::kCommand | platform::eventflag::kShift};
  case platform::PasteKeys::ShiftInsertWithPrimary:
    return {platform::keycode::kInsert, platform::eventflag::kShift};
  case platform::PasteKeys::ControlV:
  case platform::PasteKeys::TypeInstead:
    break;
  }
  return {platform::keycode::kV, platform::eventflag::kCommand};
}

} // namespace

const char *postPasteKeys(const DeliveryPlatform &platform, platform::PasteKeys keys) {
  std::shared_ptr<platform::KeyEventSource> source = platform.keyEvents->createSource();
  if (!source) {
    return logline::kNoClipboardEventSource;
  }
  const KeyStroke stroke = strokeOf(keys);
  auto down = source->createKeyboardEvent(stroke.keyCode, true);
  auto up = source->createKeyboardEvent(stroke.keyCode, false);
  if (!down || !up) {
    return logline::kNoCommandV;
  }
  down->flags = stroke.flags;
  up->flags = stroke.flags;
  platform.keyEvents->post(*down);
  platform.keyEvents->post(*up);
  return nullptr;
}

} // namespace typefill
