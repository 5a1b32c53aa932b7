/*
 * Checks the logical key table against macOS key codes, display text and hotkey building. One
 * parameterized suite runs every row of kKeyCases through macOSKeyCodeFromLogicalKey, both
 * languages of parseHotkey and hotkeyFromLogicalKeys. Shape tests fix the row count and the
 * uniqueness of codes, check that keys outside the table map to -1, and check that some X11 key
 * code produces each row's macOS code. Two more suites check how display text is ordered and
 * joined, and which keys end up in a chordwatch::Hotkey.
 */
#include "blocs/hotkey/hotkey_bloc.h"
#include "blocs/hotkey/logical_keys.h"
#include "blocs/hotkey/parse_hotkey.h"

#include "chordwatch/utils/physical_keyboard_helper.h"
#include "platform/key_monitors/linux_key_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using chordwatch::PhysicalKeyboardHelper;
namespace keys = logical_keys;

// One row of the key table. name only labels failure messages. german and english are the expected
// text when the key is the hotkey's only key.
struct KeyCase {
  const char *name;
  LogicalKeyId key;
  int macKeyCode;
  const char *german;
  const char *english;
};

// Every key that a hotkey can hold: its macOS key code and how it is shown on its own.
const KeyCase kKeyCases[] = {
    KeyCase{"left Command", 0x200000106, 55, "Super (Links)", "Super (Left)"},
    KeyCase{"right Command", 0x200000107, 54, "Super (Rechts)", "Super (Right)"},
    KeyCase{"left Control", 0x200000100, 59, "Strg (Links)", "Ctrl (Left)"},
    KeyCase{"right Control", 0x200000101, 62, "Strg (Rechts)", "Ctrl (Right)"},
    KeyCase{"left Shift", 0x200000102, 56, "Umschalt (Links)", "Shift (Left)"},
    KeyCase{"right Shift", 0x200000103, 60, "Umschalt (Rechts)", "Shift (Right)"},
    KeyCase{"left Option", 0x200000104, 58, "Alt (Links)", "Alt (Left)"},
    KeyCase{"right Option", 0x200000105, 61, "Alt (Rechts)", "Alt (Right)"},
    KeyCase{"Escape", 0x10000001b, 53, "Escape", "Escape"},
    KeyCase{"Enter", 0x10000000d, 36, "Enter", "Enter"},
    KeyCase{"Backspace", 0x100000008, 51, "Backspace", "Backspace"},
    KeyCase{"forward Delete", 0x10000007f, 117, "Delete", "Delete"},
    KeyCase{"Tab", 0x100000009, 48, "Tab", "Tab"},
    KeyCase{"Space", 0x20, 49, "Space", "Space"},
    KeyCase{"arrow up", 0x100000304, 126, "Arrow Up", "Arrow Up"},
    KeyCase{"arrow down", 0x100000301, 125, "Arrow Down", "Arrow Down"},
    KeyCase{"arrow left", 0x100000302, 123, "Arrow Left", "Arrow Left"},
    KeyCase{"arrow right", 0x100000303, 124, "Arrow Right", "Arrow Right"},
    KeyCase{"Home", 0x100000306, 115, "Home", "Home"},
    KeyCase{"End", 0x100000305, 119, "End", "End"},
    KeyCase{"Page Up", 0x100000308, 116, "Page Up", "Page Up"},
    KeyCase{"Page Down", 0x100000307, 121, "Page Down", "Page Down"},
    KeyCase{"a", 'a', 0, "A", "A"},
    KeyCase{"b", 'b', 11, "B", "B"},
    KeyCase{"c", 'c', 8, "C", "C"},
    KeyCase{"d", 'd', 2, "D", "D"},
    KeyCase{"e", 'e', 14, "E", "E"},
    KeyCase{"f", 'f', 3, "F", "F"},
    KeyCase{"g", 'g', 5, "G", "G"},
    KeyCase{"h", 'h', 4, "H", "H"},
    KeyCase{"i", 'i', 34, "I", "I"},
    KeyCase{"j", 'j', 38, "J", "J"},
    KeyCase{"k", 'k', 40, "K", "K"},
    KeyCase{"l", 'l', 37, "L", "L"},
    KeyCase{"m", 'm', 46, "M", "M"},
    KeyCase{"n", 'n', 45, "N", "N"},
    KeyCase{"o", 'o', 31, "O", "O"},
    KeyCase{"p", 'p', 35, "P", "P"},
    KeyCase{"q", 'q', 12, "Q", "Q"},
    KeyCase{"r", 'r', 15, "R", "R"},
    KeyCase{"s", 's', 1, "S", "S"},
    KeyCase{"t", 't', 17, "T", "T"},
    KeyCase{"u", 'u', 32, "U", "U"},
    KeyCase{"v", 'v', 9, "V", "V"},
    KeyCase{"w", 'w', 13, "W", "W"},
    KeyCase{"x", 'x', 7, "X", "X"},
    KeyCase{"y", 'y', 16, "Y", "Y"},
    KeyCase{"z", 'z', 6, "Z", "Z"},
    KeyCase{"digit 0", '0', 29, "0", "0"},
    KeyCase{"digit 1", '1', 18, "1", "1"},
    KeyCase{"digit 2", '2', 19, "2", "2"},
    KeyCase{"digit 3", '3', 20, "3", "3"},
    KeyCase{"digit 4", '4', 21, "4", "4"},
    KeyCase{"digit 5", '5', 23, "5", "5"},
    KeyCase{"digit 6", '6', 22, "6", "6"},
    KeyCase{"digit 7", '7', 26, "7", "7"},
    KeyCase{"digit 8", '8', 28, "8", "8"},
    KeyCase{"digit 9", '9', 25, "9", "9"},
    KeyCase{"equals", '=', 24, "=", "="},
    KeyCase{"minus", '-', 27, "-", "-"},
    KeyCase{"left bracket", '[', 33, "[", "["},
    KeyCase{"right bracket", ']', 30, "]", "]"},
    KeyCase{"backslash", '\\', 42, "\\", "\\"},
    KeyCase{"semicolon", ';', 41, ";", ";"},
    KeyCase{"quote", 0x22, 39, "\"", "\""},
    KeyCase{"comma", ',', 43, ",", ","},
    KeyCase{"period", '.', 47, ".", "."},
    KeyCase{"slash", '/', 44, "/", "/"},
    KeyCase{"grave accent", '`', 50, "`", "`"},
    KeyCase{"F1", 0x100000801, 122, "F1", "F1"},
    KeyCase{"F2", 0x100000802, 120, "F2", "F2"},
    KeyCase{"F3", 0x100000803, 99, "F3", "F3"},
    KeyCase{"F4", 0x100000804, 118, "F4", "F4"},
    KeyCase{"F5", 0x100000805, 96, "F5", "F5"},
    KeyCase{"F6", 0x100000806, 97, "F6", "F6"},
    KeyCase{"F7", 0x100000807, 98, "F7", "F7"},
    KeyCase{"F8", 0x100000808, 100, "F8", "F8"},
    KeyCase{"F9", 0x100000809, 101, "F9", "F9"},
    KeyCase{"F10", 0x10000080a, 109, "F10", "F10"},
    KeyCase{"F11", 0x10000080b, 103, "F11", "F11"},
    KeyCase{"F12", 0x10000080c, 111, "F12", "F12"},
    KeyCase{"F13", 0x10000080d, 105, "F13", "F13"},
    KeyCase{"F14", 0x10000080e, 107, "F14", "F14"},
    KeyCase{"F15", 0x10000080f, 113, "F15", "F15"},
    KeyCase{"keypad 0", 0x200000230, 82, "Numpad 0", "Numpad 0"},
    KeyCase{"keypad 1", 0x200000231, 83, "Numpad 1", "Numpad 1"},
    KeyCase{"keypad 2", 0x200000232, 84, "Numpad 2", "Numpad 2"},
    KeyCase{"keypad 3", 0x200000233, 85, "Numpad 3", "Numpad 3"},
    KeyCase{"keypad 4", 0x200000234, 86, "Numpad 4", "Numpad 4"},
    KeyCase{"keypad 5", 0x200000235, 87, "Numpad 5", "Numpad 5"},
    KeyCase{"keypad 6", 0x200000236, 88, "Numpad 6", "Numpad 6"},
    KeyCase{"keypad 7", 0x200000237, 89, "Numpad 7", "Numpad 7"},
    KeyCase{"keypad 8", 0x200000238, 91, "Numpad 8", "Numpad 8"},
    KeyCase{"keypad 9", 0x200000239, 92, "Numpad 9", "Numpad 9"},
    KeyCase{"keypad *", 0x20000022a, 67, "Numpad Multiply", "Numpad Multiply"},
    KeyCase{"keypad +", 0x20000022b, 69, "Numpad Add", "Numpad Add"},
    KeyCase{"keypad -", 0x20000022d, 78, "Numpad Subtract", "Numpad Subtract"},
    KeyCase{"keypad decimal point", 0x20000022e, 65, "Numpad Decimal", "Numpad Decimal"},
    KeyCase{"keypad /", 0x20000022f, 75, "Numpad Divide", "Numpad Divide"},
    KeyCase{"media record", 0x100000d30, 79, "Media Record", "Media Record"},
};

// Parameterized over kKeyCases, so each row runs as its own test.
class HotkeyKeyTable : public testing::TestWithParam<KeyCase> {};

// parseHotkey with no language is compared with the German column, so German is expected as the
// default text.
TEST_P(HotkeyKeyTable, GivesTheMacKeyCodeADisplayTextAndAPhysicalKey) {
  const KeyCase &c = GetParam();
  // A row's code is the value that later tests turn into a physical key, so a wrong code here also
  // breaks the hotkey checks below.
  EXPECT_EQ(macOSKeyCodeFromLogicalKey(c.key), c.macKeyCode) << c.name;
  EXPECT_EQ(parseHotkey({c.key}), c.german) << c.name;
  EXPECT_EQ(parseHotkey({c.key}, HotkeyTextLanguage::english), c.english) << c.name;
  // Every key of the table can be part of a hotkey.
  const chordwatch::Hotkey hotkey = hotkeyFromLogicalKeys({c.key});
  // ASSERT rather than EXPECT, so begin() is never dereferenced on an empty key set.
  ASSERT_EQ(hotkey.keys.size(), 1u) << c.name;
  // The physical key must be the one the keyboard helper makes from the row's macOS code. For
  // "right Command" that is the key made from code 54.
  EXPECT_EQ(*hotkey.keys.begin(), PhysicalKeyboardHelper::fromPlatformKeyCode(c.macKeyCode))
      << c.name;
}

// ValuesIn makes one test per array row. Rows get numbered names, so failures are told apart by
// c.name.
INSTANTIATE_TEST_SUITE_P(AllKeys, HotkeyKeyTable, testing::ValuesIn(kKeyCases));

// Putting the codes in a set catches rows that share a code: with one shared code the set would
// hold 99.
TEST(HotkeyKeyTableShape, HoldsOneHundredKeysOnDistinctCodesAndNothingElse) {
  std::set<int> codes;
  for (const KeyCase &c : kKeyCases) {
    codes.insert(c.macKeyCode);
  }
  // The exact count has to change whenever a row is added or removed.
  EXPECT_EQ(std::size(kKeyCases), 100u);
  EXPECT_EQ(codes.size(), 100u);
  // The generic either-side modifiers, uppercase 'A', zero, -1 and other ids with no row must all
  // map to -1. So the table is the whole list of keys that have a code.
  for (LogicalKeyId outside :
       {keys::kMeta, keys::kControl, keys::kShift, keys::kAlt, LogicalKeyId{'A'},
        LogicalKeyId{0x100000810}, LogicalKeyId{0x21}, LogicalKeyId{0xE4},
        LogicalKeyId{0x200000108}, LogicalKeyId{-1}, LogicalKeyId{0}}) {
    // std::hex prints a failing id in the same base as the table.
    EXPECT_EQ(macOSKeyCodeFromLogicalKey(outside), -1) << std::hex << outside;
  }
}

// On Linux every key of the table can be pressed: some X11 key gives its macOS code.
TEST(HotkeyKeyTableShape, EveryKeyHasAnX11Key) {
  // Keycodes 0 to 255 are tried, and a keycode with no mapping gives an empty result and is
  // skipped.
  std::set<int> reachable;
  for (unsigned x11Keycode = 0; x11Keycode < 256; ++x11Keycode) {
    if (auto code = platform::macKeyCodeFromX11Keycode(x11Keycode)) {
      reachable.insert(*code);
    }
  }
  for (const KeyCase &c : kKeyCases) {
    // A row missing from the collected codes is a key that no X11 key can press.
    EXPECT_TRUE(reachable.contains(c.macKeyCode)) << c.name;
  }
}

// An input key list with its expected text in each language.
struct DisplayCase {
  const char *name;
  std::vector<LogicalKeyId> keys;
  std::string german;
  std::string english;
};

class HotkeyDisplay : public testing::TestWithParam<DisplayCase> {};

// Checks both languages for the same list, so neither one can drift from the other.
TEST_P(HotkeyDisplay, ShowsModifiersFirstJoinedWithPlus) {
  EXPECT_EQ(parseHotkey(GetParam().keys), GetParam().german);
  EXPECT_EQ(parseHotkey(GetParam().keys, HotkeyTextLanguage::english), GetParam().english);
}

// The lambda uses each row's name as the test name, so names stay to letters, digits and
// underscores as gtest requires. In order_kept_within_each_part, the two modifiers keep their
// input order (Shift, then Super), followed by F1, 1 and Escape in input order.
INSTANTIATE_TEST_SUITE_P(
    Lists, HotkeyDisplay,
    testing::Values(
        DisplayCase{"empty", {}, "", ""},
        DisplayCase{"default", {keys::kMetaRight}, "Super (Rechts)", "Super (Right)"},
        DisplayCase{
            "modifiers_first", {'a', keys::kControlLeft}, "Strg (Links) + A", "Ctrl (Left) + A"},
        DisplayCase{"either_side_modifiers",
                    {keys::kMeta, keys::kControl, keys::kShift, keys::kAlt},
                    "Super + Strg + Umschalt + Alt",
                    "Super + Ctrl + Shift + Alt"},
        DisplayCase{"order_kept_within_each_part",
                    {keys::kF1, keys::kShiftRight, '1', keys::kMetaLeft, keys::kEscape},
                    "Umschalt (Rechts) + Super (Links) + F1 + 1 + Escape",
                    "Shift (Right) + Super (Left) + F1 + 1 + Escape"},
        // Keys outside the table still show their labels; keys without one add nothing.
        DisplayCase{"labels_outside_the_table",
                    {LogicalKeyId{0xE4}, LogicalKeyId{0x100000818}, LogicalKeyId{0x7F000000}},
                    "Ä + F24",
                    "Ä + F24"},
        DisplayCase{"only_keys_without_label", {LogicalKeyId{0x7F000000}}, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// An input key list and the macOS codes of the physical keys the hotkey should hold.
struct RegisterCase {
  const char *name;
  std::vector<LogicalKeyId> keys;
  std::vector<int> macKeyCodes;
};

class HotkeyFromKeys : public testing::TestWithParam<RegisterCase> {};

// Hotkey.keys is filled by insert, so the expected value is a set. In duplicates_once, 'a' given
// twice and kMetaRight give just codes 0 and 54.
TEST_P(HotkeyFromKeys, TakesThePhysicalKeysOfTheKnownKeys) {
  chordwatch::Hotkey expected;
  for (int code : GetParam().macKeyCodes) {
    expected.keys.insert(*PhysicalKeyboardHelper::fromPlatformKeyCode(code));
  }
  EXPECT_EQ(hotkeyFromLogicalKeys(GetParam().keys), expected);
}

// In generic_command_left_out, kMeta has no macOS code, so only 'a' (code 0) remains.
// only_unknown_keys gives an empty Hotkey. kMediaRecord expects code 79, the same as its row in
// the table.
INSTANTIATE_TEST_SUITE_P(
    Lists, HotkeyFromKeys,
    testing::Values(RegisterCase{"control_and_f1", {keys::kControlLeft, keys::kF1}, {59, 122}},
                    RegisterCase{"generic_command_left_out", {keys::kMeta, 'a'}, {0}},
                    RegisterCase{"only_unknown_keys", {keys::kMeta, LogicalKeyId{0xE4}}, {}},
                    RegisterCase{"media_record_is_f18", {keys::kMediaRecord}, {79}},
                    RegisterCase{"duplicates_once", {'a', 'a', keys::kMetaRight}, {0, 54}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace lorvo_app
