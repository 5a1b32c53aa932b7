/*
 * Maps the hotkey setting's key ids to macOS virtual key codes and English labels through one
 * fixed table, searched linearly. Key codes come only from the table. Labels fall back, in order,
 * to the either-side modifier names, a computed F16 to F24 name, "Space", and finally the key's
 * own character in upper case. Ids that none of these cover get -1 and an empty label.
 */
#include "blocs/hotkey/logical_keys.h"

#include <QString>

namespace lorvo_app {
namespace {

// Rows are matched by id alone and the first match wins, so a repeated id would hide its later
// row.
struct KeyRow {
  LogicalKeyId key;
  int macKeyCode;
  // The English label of a key that is not printable; nullptr for a printable one.
  const char *name;
};

// Every key that a hotkey can hold, with the macOS virtual key code of the same key.
constexpr KeyRow kKeyTable[] = {
    {logical_keys::kMetaLeft, 55, "Meta Left"},
    {logical_keys::kMetaRight, 54, "Meta Right"},
    {logical_keys::kControlLeft, 59, "Control Left"},
    {logical_keys::kControlRight, 62, "Control Right"},
    {logical_keys::kShiftLeft, 56, "Shift Left"},
    {logical_keys::kShiftRight, 60, "Shift Right"},
    {logical_keys::kAltLeft, 58, "Alt Left"},
    {logical_keys::kAltRight, 61, "Alt Right"},
    {logical_keys::kEscape, 53, "Escape"},
    {0x10000000d, 36, "Enter"},
    {0x100000008, 51, "Backspace"},
    {0x10000007f, 117, "Delete"},
    {0x100000009, 48, "Tab"},
    {0x20, 49, nullptr},
    {0x100000304, 126, "Arrow Up"},
    {0x100000301, 125, "Arrow Down"},
    {0x100000302, 123, "Arrow Left"},
    {0x100000303, 124, "Arrow Right"},
    {0x100000306, 115, "Home"},
    {0x100000305, 119, "End"},
    {0x100000308, 116, "Page Up"},
    {0x100000307, 121, "Page Down"},
    {'a', 0, nullptr},
    {'b', 11, nullptr},
    {'c', 8, nullptr},
    {'d', 2, nullptr},
    {'e', 14, nullptr},
    {'f', 3, nullptr},
    {'g', 5, nullptr},
    {'h', 4, nullptr},
    {'i', 34, nullptr},
    {'j', 38, nullptr},
    {'k', 40, nullptr},
    {'l', 37, nullptr},
    {'m', 46, nullptr},
    {'n', 45, nullptr},
    {'o', 31, nullptr},
    {'p', 35, nullptr},
    {'q', 12, nullptr},
    {'r', 15, nullptr},
    {'s', 1, nullptr},
    {'t', 17, nullptr},
    {'u', 32, nullptr},
    {'v', 9, nullptr},
    {'w', 13, nullptr},
    {'x', 7, nullptr},
    {'y', 16, nullptr},
    {'z', 6, nullptr},
    {'0', 29, nullptr},
    {'1', 18, nullptr},
    {'2', 19, nullptr},
    {'3', 20, nullptr},
    {'4', 21, nullptr},
    {'5', 23, nullptr},
    {'6', 22, nullptr},
    {'7', 26, nullptr},
    {'8', 28, nullptr},
    {'9', 25, nullptr},
    {'=', 24, nullptr},
    {'-', 27, nullptr},
    {'[', 33, nullptr},
    {']', 30, nullptr},
    {'\\', 42, nullptr},
    {';', 41, nullptr},
    {'"', 39, nullptr},
    {',', 43, nullptr},
    {'.', 47, nullptr},
    {'/', 44, nullptr},
    {'`', 50, nullptr},
    {0x100000801, 122, "F1"},
    {0x100000802, 120, "F2"},
    {0x100000803, 99, "F3"},
    {0x100000804, 118, "F4"},
    {0x100000805, 96, "F5"},
    {0x100000806, 97, "F6"},
    {0x100000807, 98, "F7"},
    {0x100000808, 100, "F8"},
    {0x100000809, 101, "F9"},
    {0x10000080a, 109, "F10"},
    {0x10000080b, 103, "F11"},
    {0x10000080c, 111, "F12"},
    {0x10000080d, 105, "F13"},
    {0x10000080e, 107, "F14"},
    {0x10000080f, 113, "F15"},
    {0x200000230, 82, "Numpad 0"},
    {0x200000231, 83, "Numpad 1"},
    {0x200000232, 84, "Numpad 2"},
    {0x200000233, 85, "Numpad 3"},
    {0x200000234, 86, "Numpad 4"},
    {0x200000235, 87, "Numpad 5"},
    {0x200000236, 88, "Numpad 6"},
    {0x200000237, 89, "Numpad 7"},
    {0x200000238, 91, "Numpad 8"},
    {0x200000239, 92, "Numpad 9"},
    {0x20000022a, 67, "Numpad Multiply"},
    {0x20000022b, 69, "Numpad Add"},
    {0x20000022d, 78, "Numpad Subtract"},
    {0x20000022e, 65, "Numpad Decimal"},
    {0x20000022f, 75, "Numpad Divide"},
    {logical_keys::kMediaRecord, 79, "Media Record"},
};

// Fails the build if a row is added or removed without this count being changed too.
static_assert(std::size(kKeyTable) == 100);

// Returns a pointer into the static table, valid for the whole program, or nullptr when no row has
// the id.
const KeyRow *rowOf(LogicalKeyId key) {
  for (const KeyRow &row : kKeyTable) {
    if (row.key == key) {
      return &row;
    }
  }
  return nullptr;
}

// Named keys outside the hotkey table that a label can still be given for.
const char *otherName(LogicalKeyId key) {
  // The either-side modifiers have no table row, so they get a label here but a key code of -1.
  switch (key) {
  case logical_keys::kControl:
    return "Control";
  case logical_keys::kShift:
    return "Shift";
  case logical_keys::kAlt:
    return "Alt";
  case logical_keys::kMeta:
    return "Meta";
  default:
    return nullptr;
  }
}

} // namespace

// -1 marks absence rather than 0, because 0 is a real code (the 'a' row).
int macOSKeyCodeFromLogicalKey(LogicalKeyId key) {
  const KeyRow *row = rowOf(key);
  return row != nullptr ? row->macKeyCode : -1;
}

std::string logicalKeyLabel(LogicalKeyId key) {
  // A printable row has a null name and falls through to the character path below.
  if (const KeyRow *row = rowOf(key); row != nullptr && row->name != nullptr) {
    return row->name;
  }
  if (const char *name = otherName(key)) {
    return name;
  }
  // F16 to F24 follow F15.
  if (key >= 0x100000810 && key <= 0x100000818) {
    // 0x100000810 - 0x100000800 = 16 gives "F16", up to 0x100000818 for "F24". These keys have no
    // row, so they have a label but no key code.
    return "F" + std::to_string(key - 0x100000800);
  }
  // A printable key: a Unicode scalar value below the named keys.
  const bool scalar = key > 0x20 && key <= 0x10FFFF && !(key >= 0xD800 && key <= 0xDFFF);
  // `scalar` excludes 0x20, so Space is caught here and named instead of being shown as its blank
  // character.
  if (key == 0x20) {
    return "Space";
  }
  // Ids below 0x20, ids past 0x10FFFF (which includes every key plane), surrogates and the 0x7F to
  // 0x9F control range get no label.
  if (!scalar || (key >= 0x7F && key <= 0x9F)) {
    return {};
  }
  const char32_t character = static_cast<char32_t>(key);
  // toUpper turns 'a' (0x61) into "A"; digits and punctuation such as '5' or '/' come back
  // unchanged.
  return QString::fromUcs4(&character, 1).toUpper().toStdString();
}

} // namespace lorvo_app
