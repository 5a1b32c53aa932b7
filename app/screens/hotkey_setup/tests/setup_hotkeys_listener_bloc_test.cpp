// The capture rules of the hotkey setup: which presses make an acceptable hotkey.
#include "screens/hotkey_setup/setup_hotkeys_listener_bloc.h"
#include "screens/hotkey_setup/window_key_event.h"

#include "platform/key_monitors/linux_key_codes.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <string>
#include <vector>

namespace lorvo_app {
namespace {

namespace keys = logical_keys;
using Kind = CapturedKeyEvent::Kind;
using Keys = std::vector<LogicalKeyId>;

// kF5 and kSpace are the ids that logicalKeyFromKeyEvent gives for those keys, as the
// WindowKeyEvent tests below assert.
constexpr LogicalKeyId kA = 'a';
constexpr LogicalKeyId kB = 'b';
constexpr LogicalKeyId kF5 = 0x100000805;
constexpr LogicalKeyId kSpace = 0x20;
constexpr LogicalKeyId kCommaKey = ',';

CapturedKeyEvent down(LogicalKeyId key) {
  return {Kind::down, key};
}
CapturedKeyEvent up(LogicalKeyId key) {
  return {Kind::up, key};
}
CapturedKeyEvent repeat(LogicalKeyId key) {
  return {Kind::repeat, key};
}

// One scenario: the name shown in the trace, the events fed in order and the list expected in
// hotkeys afterwards.
struct CaptureCase {
  std::string name;
  std::vector<CapturedKeyEvent> events;
  Keys expected;
};

// In these cases, hotkeys only takes a capture that is acceptable: one modifier, or two keys where
// the other is a modifier, letter or digit, kept in pressing order. Any other capture leaves the
// last published list, which starts as initial. A key that is neither clears a two-key capture,
// and a third key starts a new capture.
TEST(SetupHotkeysListenerBloc, CapturesOneOrTwoKeysWithAModifierInPressingOrder) {
  const Keys initial{keys::kControlLeft, 'x'};
  const std::vector<CaptureCase> cases = {
      {"right Command pressed and released",
       {down(keys::kMetaRight), up(keys::kMetaRight)},
       {keys::kMetaRight}},
      {"Command then A, held", {down(keys::kMetaLeft), down(kA)}, {keys::kMetaLeft, kA}},
      {"Command then A, released in between",
       {down(keys::kMetaLeft), up(keys::kMetaLeft), down(kA), up(kA)},
       {keys::kMetaLeft, kA}},
      {"a third key restarts the capture, which stays unacceptable alone",
       {down(keys::kMetaLeft), down(kA), down(kB)},
       {keys::kMetaLeft, kA}},
      {"the restarted capture becomes acceptable in its own order",
       {down(keys::kMetaLeft), down(kA), down(kB), down(keys::kShiftLeft)},
       {kB, keys::kShiftLeft}},
      {"a letter alone is never published", {down(kA), up(kA)}, initial},
      {"two modifiers",
       {down(keys::kShiftRight), down(keys::kAltLeft)},
       {keys::kShiftRight, keys::kAltLeft}},
      {"a digit with a modifier",
       {down(keys::kControlRight), down('7')},
       {keys::kControlRight, '7'}},
      {"another key is not added", {down(keys::kControlLeft), down(kF5)}, {keys::kControlLeft}},
      {"space and punctuation are not added",
       {down(keys::kAltRight), down(kSpace), down(kCommaKey)},
       {keys::kAltRight}},
      {"F5 empties two captured keys, the shown list stays",
       {down(keys::kMetaLeft), down(kA), down(kF5)},
       {keys::kMetaLeft, kA}},
      {"after F5 cleared, a modifier alone is acceptable again",
       {down(keys::kMetaLeft), down(kA), down(kF5), down(keys::kShiftLeft)},
       {keys::kShiftLeft}},
      {"a key pressed twice counts once",
       {down(keys::kMetaLeft), down(keys::kMetaLeft)},
       {keys::kMetaLeft}},
      {"repeats and releases publish the capture again but add nothing",
       {down(keys::kShiftLeft), repeat(kA), up(kA)},
       {keys::kShiftLeft}},
  };
  // Each case gets a fresh bloc, so no pressed keys carry over. startListening comes first because
  // events are ignored otherwise.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetupHotkeysListenerBloc bloc(initial);
    bloc.startListening();
    for (const auto &event : c.events) {
      bloc.handleRawKeyEvent(event);
    }
    // hotkeys holds the published list, not the keys that are currently pressed.
    EXPECT_EQ(bloc.hotkeys.value(), c.expected);
  }
}

// Each way of not listening must drop Alt and A entirely; reset publishes the default, right Meta,
// and also stops listening.
TEST(SetupHotkeysListenerBloc, KeysWhileNotListeningChangeNothing) {
  struct Case {
    std::string name;
    std::function<void(SetupHotkeysListenerBloc &)> before;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"never started", [](auto &) {}, {keys::kControlLeft}},
      {"stopped",
       [](auto &bloc) {
         bloc.startListening();
         bloc.stopListening();
       },
       {keys::kControlLeft}},
      {"reset to default",
       [](auto &bloc) {
         bloc.startListening();
         bloc.resetToDefault();
       },
       {keys::kMetaRight}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetupHotkeysListenerBloc bloc({keys::kControlLeft});
    c.before(bloc);
    EXPECT_FALSE(bloc.isListening.value());
    bloc.handleRawKeyEvent(down(keys::kAltLeft));
    bloc.handleRawKeyEvent(down(kA));
    EXPECT_EQ(bloc.hotkeys.value(), c.expected);
    // An empty pressed set shows the events were dropped, not just left unpublished.
    EXPECT_TRUE(bloc.pressedKeys().empty());
  }
}

// A second startListening forgets the held Meta, so the A that follows starts a capture of its
// own.
TEST(SetupHotkeysListenerBloc, StartingAgainForgetsKeysCapturedBefore) {
  SetupHotkeysListenerBloc bloc({});
  bloc.startListening();
  bloc.handleRawKeyEvent(down(keys::kMetaLeft));
  bloc.startListening();
  bloc.handleRawKeyEvent(down(kA));
  // [Command, A] would be acceptable; A alone is not.
  EXPECT_EQ(bloc.hotkeys.value(), (Keys{keys::kMetaLeft}));
  // Only A is pressed, and the published list stays the Meta from the first capture.
  EXPECT_EQ(bloc.pressedKeys(), (Keys{kA}));
}

// isModifierKey accepts both unsided and sided ids; isLetterOrNumberKey accepts only ASCII letters
// and digits.
TEST(SetupHotkeysListenerBloc, TellsModifiersLettersAndDigitsFromOtherKeys) {
  for (LogicalKeyId key : {keys::kMeta, keys::kMetaLeft, keys::kMetaRight, keys::kControl,
                           keys::kControlLeft, keys::kControlRight, keys::kShift, keys::kShiftLeft,
                           keys::kShiftRight, keys::kAlt, keys::kAltLeft, keys::kAltRight}) {
    EXPECT_TRUE(SetupHotkeysListenerBloc::isModifierKey(key)) << key;
    EXPECT_FALSE(SetupHotkeysListenerBloc::isLetterOrNumberKey(key)) << key;
  }
  for (LogicalKeyId key :
       {LogicalKeyId('a'), LogicalKeyId('z'), LogicalKeyId('0'), LogicalKeyId('9')}) {
    EXPECT_TRUE(SetupHotkeysListenerBloc::isLetterOrNumberKey(key)) << key;
  }
  // Keypad digits are labelled "Numpad 5", umlauts are not A-Z.
  for (LogicalKeyId key : {kSpace, kCommaKey, kF5, keys::kEscape, LogicalKeyId(0x200000235),
                           LogicalKeyId(U'ä'), keys::kMediaRecord}) {
    EXPECT_FALSE(SetupHotkeysListenerBloc::isLetterOrNumberKey(key)) << key;
    EXPECT_FALSE(SetupHotkeysListenerBloc::isModifierKey(key)) << key;
  }
}

// The side comes from the scan code, from the key symbol when the scan code is unknown, or from
// Key_Super_R itself; when none of these tells it, the left key is recorded.
TEST(WindowKeyEvent, ModifierSidesComeFromTheNativeScanCode) {
  namespace codes = platform::x11_key_codes;
  struct Case {
    int qtKey;
    quint32 scanCode;
    quint32 keySymbol;
    LogicalKeyId expected;
  };
  const Case cases[] = {
      {Qt::Key_Shift, codes::kShiftLeft, 0, keys::kShiftLeft},
      {Qt::Key_Shift, codes::kShiftRight, 0, keys::kShiftRight},
      {Qt::Key_Control, codes::kControlLeft, 0, keys::kControlLeft},
      {Qt::Key_Control, codes::kControlRight, 0, keys::kControlRight},
      {Qt::Key_Alt, codes::kAltLeft, 0, keys::kAltLeft},
      {Qt::Key_Alt, codes::kAltRight, 0, keys::kAltRight},
      {Qt::Key_AltGr, codes::kAltRight, 0, keys::kAltRight},
      {Qt::Key_Meta, codes::kSuperLeft, 0, keys::kMetaLeft},
      {Qt::Key_Meta, codes::kSuperRight, 0, keys::kMetaRight},
      {Qt::Key_Super_R, codes::kSuperRight, 0, keys::kMetaRight},
      // Another layout's key codes: the key symbol tells the side (Shift_R, Control_R).
      {Qt::Key_Shift, 200, 0xffe2, keys::kShiftRight},
      {Qt::Key_Control, 201, 0xffe3, keys::kControlLeft},
      {Qt::Key_Super_R, 0, 0, keys::kMetaRight},
      // Nothing tells the side: the left key.
      {Qt::Key_Shift, 0, 0, keys::kShiftLeft},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.qtKey) + "/" + std::to_string(c.scanCode));
    // In this constructor the scan code comes fourth and the key symbol fifth as the native
    // virtual key.
    QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.scanCode, c.keySymbol, 0);
    EXPECT_EQ(logicalKeyFromKeyEvent(event), c.expected);
  }
}

// Shift does not change a letter's id, and a keypad digit gets an id of its own, distinct from the
// main-row digit.
TEST(WindowKeyEvent, OtherKeysGetTheIdsOfTheSetting) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    LogicalKeyId expected;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, 'a'},        {Qt::Key_A, Qt::ShiftModifier, 'a'},
      {Qt::Key_7, Qt::NoModifier, '7'},        {Qt::Key_5, Qt::KeypadModifier, 0x200000235},
      {Qt::Key_F5, Qt::NoModifier, kF5},       {Qt::Key_Escape, Qt::NoModifier, keys::kEscape},
      {Qt::Key_Space, Qt::NoModifier, kSpace}, {Qt::Key_Up, Qt::NoModifier, 0x100000304},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.qtKey);
    QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
    EXPECT_EQ(logicalKeyFromKeyEvent(event), c.expected);
  }
  // A key the setting has no id for is neither a modifier nor a letter or digit.
  QKeyEvent unknown(QEvent::KeyPress, Qt::Key_LaunchMail, Qt::NoModifier);
  // Key_LaunchMail is in none of the tables, so it gets the catch-all id.
  const LogicalKeyId id = logicalKeyFromKeyEvent(unknown);
  EXPECT_FALSE(SetupHotkeysListenerBloc::isModifierKey(id));
  EXPECT_FALSE(SetupHotkeysListenerBloc::isLetterOrNumberKey(id));
}

// An auto-repeat release is also a repeat, and ShortcutOverride produces no captured event.
TEST(WindowKeyEvent, PressesRepeatsAndReleasesAreToldApart) {
  struct Case {
    QEvent::Type type;
    bool autoRepeat;
    std::optional<Kind> expected;
  };
  const Case cases[] = {
      {QEvent::KeyPress, false, Kind::down},           {QEvent::KeyPress, true, Kind::repeat},
      {QEvent::KeyRelease, false, Kind::up},           {QEvent::KeyRelease, true, Kind::repeat},
      {QEvent::ShortcutOverride, false, std::nullopt},
  };
  for (const auto &c : cases) {
    // This constructor takes the text and the auto-repeat flag; with Key_A every captured key must
    // be 'a'.
    QKeyEvent event(c.type, Qt::Key_A, Qt::NoModifier, QString(), c.autoRepeat);
    const auto captured = capturedKeyEventFrom(event);
    ASSERT_EQ(captured.has_value(), c.expected.has_value());
    if (captured) {
      EXPECT_EQ(captured->kind, *c.expected);
      EXPECT_EQ(captured->key, 'a');
    }
  }
}

} // namespace
} // namespace lorvo_app
