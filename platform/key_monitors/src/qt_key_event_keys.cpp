#include "platform/key_monitors/qt_key_event_keys.h"

#include "platform/key_monitors/linux_key_codes.h"

#include <QKeyEvent>

namespace platform {
namespace {

std::optional<std::uint16_t> usageOfQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    return static_cast<std::uint16_t>(0x04 + (key - Qt::Key_A));
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    return static_cast<std::uint16_t>(0x1E + (key - Qt::Key_1));
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    return static_cast<std::uint16_t>(0x3A + (key - Qt::Key_F1));
  }
  switch (key) {
  case Qt::Key_0:
    return 0x27;
  case Qt::Key_Return:
    return 0x28;
  case Qt::Key_Enter:
    return 0x58;
  case Qt::Key_Escape:
    return 0x29;
  case Qt::Key_Backspace:
    return 0x2A;
  case Qt::Key_Tab:
    return 0x2B;
  case Qt::Key_Space:
    return 0x2C;
  case Qt::Key_CapsLock:
    return 0x39;
  case Qt::Key_Insert:
    return 0x49;
  case Qt::Key_Home:
    return 0x4A;
  case Qt::Key_PageUp:
    return 0x4B;
  case Qt::Key_Delete:
    return 0x4C;
  case Qt::Key_End:
    return 0x4D;
  case Qt::Key_PageDown:
    return 0x4E;
  case Qt::Key_Right:
    return 0x4F;
  case Qt::Key_Left:
    return 0x50;
  case Qt::Key_Down:
    return 0x51;
  case Qt::Key_Up:
    return 0x52;
  case Qt::Key_Control:
    return 0xE0;
  case Qt::Key_Shift:
    return 0xE1;
  case Qt::Key_Alt:
    return 0xE2;
  case Qt::Key_Meta:
  case Qt::Key_Super_L:
    return 0xE3;
  case Qt::Key_Super_R:
    return 0xE7;
  case Qt::Key_AltGr:
    return 0xE6;
  default:
    return std::nullopt;
  }
}

} // namespace

std::optional<std::uint16_t> hidUsageOfKeyEvent(const QKeyEvent &event) {
  const quint32 scanCode = event.nativeScanCode();
  if (scanCode > kX11KeycodeOffset) {
    if (const auto usage = hidUsageFromX11Keycode(scanCode)) {
      return usage;
    }
  }
  return usageOfQtKey(event.key());
}

std::optional<bool> isRightModifierKeyEvent(const QKeyEvent &event) {
  namespace codes = x11_key_codes;
  switch (event.nativeScanCode()) {
  case codes::kShiftLeft:
  case codes::kControlLeft:
  case codes::kAltLeft:
  case codes::kSuperLeft:
    return false;
  case codes::kShiftRight:
  case codes::kControlRight:
  case codes::kAltRight:
  case codes::kSuperRight:
    return true;
  default:
    break;
  }
  // X11 key symbols: Shift_L 0xffe1 ... Super_R 0xffec; odd ones are left keys.
  const quint32 symbol = event.nativeVirtualKey();
  if (symbol >= 0xffe1 && symbol <= 0xffec && symbol != 0xffe5 && symbol != 0xffe6) {
    return symbol % 2 == 0;
  }
  if (symbol == 0xfe03) { // ISO_Level3_Shift: the right Alt key of most layouts
    return true;
  }
  switch (event.key()) {
  case Qt::Key_Super_L:
    return false;
  case Qt::Key_Super_R:
  case Qt::Key_AltGr:
    return true;
  default:
    return std::nullopt;
  }
}

} // namespace platform
