/*
 * Turns a Qt key event into the logical key id stored in the hotkey setting, and turns a press or
 * release into a CapturedKeyEvent that carries that id. logicalKeyFromKeyEvent tries its cases in
 * a fixed order: sided modifiers first, then keypad digits and operators, then the named-key table
 * and the F-key range, then characters folded to lower case, and finally a catch-all id.
 * capturedKeyEventFrom sorts the event type into a kind and then asks logicalKeyFromKeyEvent for
 * the key.
 */
#include "screens/hotkey_setup/window_key_event.h"

#include "platform/key_monitors/qt_key_event_keys.h"

#include <QKeyEvent>

namespace lorvo_app {
namespace {

namespace keys = logical_keys;

// Both sided ids of one modifier; logicalKeyFromKeyEvent keeps one of them for each event.
struct Sided {
  LogicalKeyId left;
  LogicalKeyId right;
};

// Alt and AltGr share the Alt pair, and Meta and both Super keys share the Meta pair, so the side
// comes from isRightModifierKeyEvent and not from this table.
std::optional<Sided> modifierPair(int qtKey) {
  switch (qtKey) {
  case Qt::Key_Shift:
    return Sided{keys::kShiftLeft, keys::kShiftRight};
  case Qt::Key_Control:
    return Sided{keys::kControlLeft, keys::kControlRight};
  case Qt::Key_Alt:
  case Qt::Key_AltGr:
    return Sided{keys::kAltLeft, keys::kAltRight};
  // Command is the Super key on Linux.
  case Qt::Key_Meta:
  case Qt::Key_Super_L:
  case Qt::Key_Super_R:
    return Sided{keys::kMetaLeft, keys::kMetaRight};
  default:
    return std::nullopt;
  }
}

// Return and Enter share one id, as do Tab and Backtab, so Shift+Tab is recorded as Tab; keys
// outside the switch go on to the F-key range test.
std::optional<LogicalKeyId> namedKey(int qtKey) {
  switch (qtKey) {
  case Qt::Key_Escape:
    return keys::kEscape;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return 0x10000000d;
  case Qt::Key_Backspace:
    return 0x100000008;
  case Qt::Key_Delete:
    return 0x10000007f;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return 0x100000009;
  case Qt::Key_Space:
    return 0x20;
  case Qt::Key_Up:
    return 0x100000304;
  case Qt::Key_Down:
    return 0x100000301;
  case Qt::Key_Left:
    return 0x100000302;
  case Qt::Key_Right:
    return 0x100000303;
  case Qt::Key_Home:
    return 0x100000306;
  case Qt::Key_End:
    return 0x100000305;
  case Qt::Key_PageUp:
    return 0x100000308;
  case Qt::Key_PageDown:
    return 0x100000307;
  case Qt::Key_CapsLock:
    return 0x100000104;
  case Qt::Key_MediaRecord:
    return keys::kMediaRecord;
  default:
    break;
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    // Qt numbers F1 to F24 consecutively, and the offset carries over: Key_F5 is four past Key_F1,
    // so it gives kF1 + 4.
    return keys::kF1 + (qtKey - Qt::Key_F1);
  }
  return std::nullopt;
}

} // namespace

LogicalKeyId logicalKeyFromKeyEvent(const QKeyEvent &event) {
  const int qtKey = event.key();
  // Modifiers are settled before any other case, so a modifier never reaches the keypad or
  // character branches.
  if (const auto pair = modifierPair(qtKey)) {
    // When the side cannot be told, value_or(false) records the left key.
    return platform::isRightModifierKeyEvent(event).value_or(false) ? pair->right : pair->left;
  }
  // The keypad flag only matters for the digits and operators listed below; any other keypad key,
  // Enter included, falls through to the ordinary tables.
  if (event.modifiers().testFlag(Qt::KeypadModifier)) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
      // For example, Key_5 with the keypad flag gives 0x200000230 + 5 = 0x200000235, which is not
      // the '5' that the main-row digit yields.
      return 0x200000230 + (qtKey - Qt::Key_0);
    }
    switch (qtKey) {
    case Qt::Key_Asterisk:
      return 0x20000022a;
    case Qt::Key_Plus:
      return 0x20000022b;
    case Qt::Key_Minus:
      return 0x20000022d;
    case Qt::Key_Period:
    // Period and Comma on the keypad map to one id.
    case Qt::Key_Comma:
      return 0x20000022e;
    case Qt::Key_Slash:
      return 0x20000022f;
    default:
      break;
    }
  }
  if (const auto named = namedKey(qtKey)) {
    return *named;
  }
  // Printable keys: Qt names letters by their upper-case code; the setting keeps lower case.
  if (qtKey > 0x20 && qtKey < 0x7f) {
    // Shift+A arrives as Key_A either way and is stored as 'a'.
    return QChar(qtKey).toLower().unicode();
  }
  if (qtKey > 0x7f && qtKey <= 0x10ffff && qtKey < Qt::Key_Escape) {
    // Non-ASCII characters below Key_Escape, where Qt's non-character keys begin, are folded with
    // the char32_t overload; anything else falls through to the catch-all, which keeps only the
    // low 24 bits of the Qt key, so two keys that are equal in those bits share an id.
    return QChar::toLower(static_cast<char32_t>(qtKey));
  }
  // Some other key: an id in the named-key plane outside every table.
  return keys::kNamedKeyPlane + 0xF000000 + (qtKey & 0xFFFFFF);
}

std::optional<CapturedKeyEvent> capturedKeyEventFrom(const QKeyEvent &event) {
  CapturedKeyEvent captured;
  // Auto-repeat is reported for releases as well as presses, so a held key never produces extra
  // down or up events.
  if (event.type() == QEvent::KeyPress) {
    captured.kind =
        event.isAutoRepeat() ? CapturedKeyEvent::Kind::repeat : CapturedKeyEvent::Kind::down;
  } else if (event.type() == QEvent::KeyRelease) {
    captured.kind =
        event.isAutoRepeat() ? CapturedKeyEvent::Kind::repeat : CapturedKeyEvent::Kind::up;
  } else {
    // Other event types, such as ShortcutOverride, produce no captured event.
    return std::nullopt;
  }
  captured.key = logicalKeyFromKeyEvent(event);
  return captured;
}

} // namespace lorvo_app
