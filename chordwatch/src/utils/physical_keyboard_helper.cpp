#include "chordwatch/utils/physical_keyboard_helper.h"

#include <array>

namespace chordwatch {
namespace {

struct Row {
  std::uint16_t macKeyCode;
  PhysicalKey key;
  const char *name;
};

constexpr PhysicalKey key(std::uint16_t usageId) {
  return PhysicalKey::keyboard(usageId);
}

// macOS virtual key codes and the HID usage of the key at the same position.
constexpr Row kRows[] = {
    {0, key(0x04), "Key A"},
    {1, key(0x16), "Key S"},
    {2, key(0x07), "Key D"},
    {3, key(0x09), "Key F"},
    {4, key(0x0B), "Key H"},
    {5, key(0x0A), "Key G"},
    {6, key(0x1D), "Key Z"},
    {7, key(0x1B), "Key X"},
    {8, key(0x06), "Key C"},
    {9, key(0x19), "Key V"},
    {10, key(0x64), "Intl Backslash"},
    {11, key(0x05), "Key B"},
    {12, key(0x14), "Key Q"},
    {13, key(0x1A), "Key W"},
    {14, key(0x08), "Key E"},
    {15, key(0x15), "Key R"},
    {16, key(0x1C), "Key Y"},
    {17, key(0x17), "Key T"},
    {18, key(0x1E), "Digit 1"},
    {19, key(0x1F), "Digit 2"},
    {20, key(0x20), "Digit 3"},
    {21, key(0x21), "Digit 4"},
    {22, key(0x23), "Digit 6"},
    {23, key(0x22), "Digit 5"},
    {24, key(0x2E), "Equal"},
    {25, key(0x26), "Digit 9"},
    {26, key(0x24), "Digit 7"},
    {27, key(0x2D), "Minus"},
    {28, key(0x25), "Digit 8"},
    {29, key(0x27), "Digit 0"},
    {30, key(0x30), "Bracket Right"},
    {31, key(0x12), "Key O"},
    {32, key(0x18), "Key U"},
    {33, key(0x2F), "Bracket Left"},
    {34, key(0x0C), "Key I"},
    {35, key(0x13), "Key P"},
    {36, key(0x28), "Enter"},
    {37, key(0x0F), "Key L"},
    {38, key(0x0D), "Key J"},
    {39, key(0x34), "Quote"},
    {40, key(0x0E), "Key K"},
    {41, key(0x33), "Semicolon"},
    {42, key(0x31), "Backslash"},
    {43, key(0x36), "Comma"},
    {44, key(0x38), "Slash"},
    {45, key(0x11), "Key N"},
    {46, key(0x10), "Key M"},
    {47, key(0x37), "Period"},
    {48, key(0x2B), "Tab"},
    {49, key(0x2C), "Space"},
    {50, key(0x35), "Backquote"},
    {51, key(0x2A), "Backspace"},
    {53, key(0x29), "Escape"},
    {54, key(0xE7), "Meta Right"},
    {55, key(0xE3), "Meta Left"},
    {56, key(0xE1), "Shift Left"},
    {57, key(0x39), "Caps Lock"},
    {58, key(0xE2), "Alt Left"},
    {59, key(0xE0), "Control Left"},
    {60, key(0xE5), "Shift Right"},
    {61, key(0xE6), "Alt Right"},
    {62, key(0xE4), "Control Right"},
    {63, physical_keys::kFn, "Fn"},
    {64, key(0x6C), "F17"},
    {65, key(0x63), "Numpad Decimal"},
    {67, key(0x55), "Numpad Multiply"},
    {69, key(0x57), "Numpad Add"},
    {71, key(0x53), "Num Lock"},
    {72, key(0x80), "Audio Volume Up"},
    {73, key(0x81), "Audio Volume Down"},
    {74, key(0x7F), "Audio Volume Mute"},
    {75, key(0x54), "Numpad Divide"},
    {76, key(0x58), "Numpad Enter"},
    {78, key(0x56), "Numpad Subtract"},
    {79, key(0x6D), "F18"},
    {80, key(0x6E), "F19"},
    {81, key(0x67), "Numpad Equal"},
    {82, key(0x62), "Numpad 0"},
    {83, key(0x59), "Numpad 1"},
    {84, key(0x5A), "Numpad 2"},
    {85, key(0x5B), "Numpad 3"},
    {86, key(0x5C), "Numpad 4"},
    {87, key(0x5D), "Numpad 5"},
    {88, key(0x5E), "Numpad 6"},
    {89, key(0x5F), "Numpad 7"},
    {90, key(0x6F), "F20"},
    {91, key(0x60), "Numpad 8"},
    {92, key(0x61), "Numpad 9"},
    {93, key(0x89), "Intl Yen"},
    {94, key(0x87), "Intl Ro"},
    {95, key(0x85), "Numpad Comma"},
    {96, key(0x3E), "F5"},
    {97, key(0x3F), "F6"},
    {98, key(0x40), "F7"},
    {99, key(0x3C), "F3"},
    {100, key(0x41), "F8"},
    {101, key(0x42), "F9"},
    {102, key(0x91), "Lang 2"},
    {103, key(0x44), "F11"},
    {104, key(0x90), "Lang 1"},
    {105, key(0x68), "F13"},
    {106, key(0x6B), "F16"},
    {107, key(0x69), "F14"},
    {109, key(0x43), "F10"},
    {110, key(0x65), "Context Menu"},
    {111, key(0x45), "F12"},
    {113, key(0x6A), "F15"},
    {114, key(0x49), "Insert"},
    {115, key(0x4A), "Home"},
    {116, key(0x4B), "Page Up"},
    {117, key(0x4C), "Delete"},
    {118, key(0x3D), "F4"},
    {119, key(0x4D), "End"},
    {120, key(0x3B), "F2"},
    {121, key(0x4E), "Page Down"},
    {122, key(0x3A), "F1"},
    {123, key(0x50), "Arrow Left"},
    {124, key(0x4F), "Arrow Right"},
    {125, key(0x51), "Arrow Down"},
    {126, key(0x52), "Arrow Up"},
};

constexpr std::size_t kCodes = 127;

constexpr std::array<const Row *, kCodes> buildIndex() {
  std::array<const Row *, kCodes> index{};
  for (const Row &row : kRows) {
    index[row.macKeyCode] = &row;
  }
  return index;
}

constexpr auto kIndex = buildIndex();

} // namespace

std::optional<PhysicalKey> PhysicalKeyboardHelper::fromPlatformKeyCode(std::int64_t keyCode) {
  if (keyCode < 0 || keyCode >= static_cast<std::int64_t>(kCodes) ||
      kIndex[static_cast<std::size_t>(keyCode)] == nullptr) {
    return std::nullopt;
  }
  return kIndex[static_cast<std::size_t>(keyCode)]->key;
}

std::string_view PhysicalKeyboardHelper::nameOf(PhysicalKey key) {
  for (const Row &row : kRows) {
    if (row.key == key) {
      return row.name;
    }
  }
  return {};
}

} // namespace chordwatch
