// The physical key and the side of a modifier, read from the Qt key events of our own windows.
#include "platform/key_monitors/linux_key_codes.h"
#include "platform/key_monitors/qt_key_event_keys.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <cstdint>
#include <optional>

namespace platform {
namespace {

struct EventCase {
  const char *name;
  int qtKey;
  quint32 scanCode;
  quint32 keySymbol;
};

QKeyEvent eventOf(const EventCase &c) {
  return QKeyEvent(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.scanCode, c.keySymbol, 0);
}

TEST(QtKeyEventKeys, TheUsageComesFromTheX11KeyCodeElseFromTheQtKey) {
  struct Case {
    EventCase event;
    std::optional<std::uint16_t> usage;
  };
  const Case cases[] = {
      // The key code tells the side, which the Qt key does not.
      {{"right Control", Qt::Key_Control, x11_key_codes::kControlRight, 0}, 0xE4},
      {{"right Super", Qt::Key_Super_L, x11_key_codes::kSuperRight, 0}, 0xE7},
      {{"right Alt", Qt::Key_Alt, x11_key_codes::kAltRight, 0}, 0xE6},
      {{"A by position", Qt::Key_Q, 38, 0}, 0x04},
      {{"Pause", Qt::Key_unknown, 127, 0}, 0x48},
      // A key code without a usage, or none at all: the Qt key.
      {{"Record key code, Qt key A", Qt::Key_A, 175, 0}, 0x04},
      {{"no key code, Enter", Qt::Key_Enter, 0, 0}, 0x58},
      {{"no key code, digit 0", Qt::Key_0, 0, 0}, 0x27},
      {{"the X11 offset itself", Qt::Key_Space, kX11KeycodeOffset, 0}, 0x2C},
      {{"no key code, Control counts as left", Qt::Key_Control, 0, 0}, 0xE0},
      {{"no key code, AltGr", Qt::Key_AltGr, 0, 0}, 0xE6},
      {{"unknown", Qt::Key_unknown, 0, 0}, std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(hidUsageOfKeyEvent(eventOf(c.event)), c.usage) << c.event.name;
  }
}

TEST(QtKeyEventKeys, TheSideOfAModifierComesFromKeyCodeThenSymbolThenQtKey) {
  struct Case {
    EventCase event;
    std::optional<bool> right;
  };
  const Case cases[] = {
      {{"Shift_R by key code", Qt::Key_Shift, x11_key_codes::kShiftRight, 0}, true},
      {{"Shift_L by key code", Qt::Key_Shift, x11_key_codes::kShiftLeft, 0xffe2}, false},
      {{"Super_L by key code", Qt::Key_Super_R, x11_key_codes::kSuperLeft, 0}, false},
      {{"Shift_R by symbol", Qt::Key_Shift, 0, 0xffe2}, true},
      {{"Control_L by symbol", Qt::Key_Control, 0, 0xffe3}, false},
      {{"ISO_Level3_Shift", Qt::Key_Alt, 0, 0xfe03}, true},
      {{"Caps Lock symbol says nothing", Qt::Key_Shift, 0, 0xffe5}, std::nullopt},
      {{"AltGr by Qt key", Qt::Key_AltGr, 0, 0}, true},
      {{"Super_L by Qt key", Qt::Key_Super_L, 0, 0}, false},
      {{"a synthesized Shift", Qt::Key_Shift, 0, 0}, std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(isRightModifierKeyEvent(eventOf(c.event)), c.right) << c.event.name;
  }
}

} // namespace
} // namespace platform
