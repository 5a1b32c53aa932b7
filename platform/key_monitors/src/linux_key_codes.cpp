#include "platform/key_monitors/linux_key_codes.h"

#include "platform/key_events/key_event.h"

#include <array>

namespace platform {
namespace {

constexpr std::uint16_t kNone = 0xFFFF;

struct Row {
  unsigned evdev;
  std::uint16_t mac;   // macOS virtual key code of the same position
  std::uint16_t usage; // USB HID keyboard usage
};

// The keys of a standard US PC keyboard by evdev code (linux/input-event-codes.h).
constexpr Row kRows[] = {
    {1, 53, 0x29},      // Escape
    {2, 18, 0x1E},      // digit 1
    {3, 19, 0x1F},      // digit 2
    {4, 20, 0x20},      // digit 3
    {5, 21, 0x21},      // digit 4
    {6, 23, 0x22},      // digit 5
    {7, 22, 0x23},      // digit 6
    {8, 26, 0x24},      // digit 7
    {9, 28, 0x25},      // digit 8
    {10, 25, 0x26},     // digit 9
    {11, 29, 0x27},     // digit 0
    {12, 27, 0x2D},     // minus
    {13, 24, 0x2E},     // equals
    {14, 51, 0x2A},     // Backspace
    {15, 48, 0x2B},     // Tab
    {16, 12, 0x14},     // Q
    {17, 13, 0x1A},     // W
    {18, 14, 0x08},     // E
    {19, 15, 0x15},     // R
    {20, 17, 0x17},     // T
    {21, 16, 0x1C},     // Y
    {22, 32, 0x18},     // U
    {23, 34, 0x0C},     // I
    {24, 31, 0x12},     // O
    {25, 35, 0x13},     // P
    {26, 33, 0x2F},     // left bracket
    {27, 30, 0x30},     // right bracket
    {28, 36, 0x28},     // Return
    {29, 59, 0xE0},     // left Control
    {30, 0, 0x04},      // A
    {31, 1, 0x16},      // S
    {32, 2, 0x07},      // D
    {33, 3, 0x09},      // F
    {34, 5, 0x0A},      // G
    {35, 4, 0x0B},      // H
    {36, 38, 0x0D},     // J
    {37, 40, 0x0E},     // K
    {38, 37, 0x0F},     // L
    {39, 41, 0x33},     // semicolon
    {40, 39, 0x34},     // quote
    {41, 50, 0x35},     // grave accent
    {42, 56, 0xE1},     // left Shift
    {43, 42, 0x31},     // backslash
    {44, 6, 0x1D},      // Z
    {45, 7, 0x1B},      // X
    {46, 8, 0x06},      // C
    {47, 9, 0x19},      // V
    {48, 11, 0x05},     // B
    {49, 45, 0x11},     // N
    {50, 46, 0x10},     // M
    {51, 43, 0x36},     // comma
    {52, 47, 0x37},     // period
    {53, 44, 0x38},     // slash
    {54, 60, 0xE5},     // right Shift
    {55, 67, 0x55},     // keypad *
    {56, 58, 0xE2},     // left Option (Alt_L)
    {57, 49, 0x2C},     // Space
    {58, 57, 0x39},     // Caps Lock
    {59, 122, 0x3A},    // F1
    {60, 120, 0x3B},    // F2
    {61, 99, 0x3C},     // F3
    {62, 118, 0x3D},    // F4
    {63, 96, 0x3E},     // F5
    {64, 97, 0x3F},     // F6
    {65, 98, 0x40},     // F7
    {66, 100, 0x41},    // F8
    {67, 101, 0x42},    // F9
    {68, 109, 0x43},    // F10
    {69, 71, 0x53},     // Num Lock, at the position of the keypad Clear key
    {70, kNone, 0x47},  // Scroll Lock
    {71, 89, 0x5F},     // keypad 7
    {72, 91, 0x60},     // keypad 8
    {73, 92, 0x61},     // keypad 9
    {74, 78, 0x56},     // keypad minus
    {75, 86, 0x5C},     // keypad 4
    {76, 87, 0x5D},     // keypad 5
    {77, 88, 0x5E},     // keypad 6
    {78, 69, 0x57},     // keypad plus
    {79, 83, 0x59},     // keypad 1
    {80, 84, 0x5A},     // keypad 2
    {81, 85, 0x5B},     // keypad 3
    {82, 82, 0x62},     // keypad 0
    {83, 65, 0x63},     // keypad decimal point
    {86, 10, 0x64},     // the ISO key left of Z
    {87, 103, 0x44},    // F11
    {88, 111, 0x45},    // F12
    {96, 76, 0x58},     // keypad Enter
    {97, 62, 0xE4},     // right Control
    {98, 75, 0x54},     // keypad slash
    {99, kNone, 0x46},  // Print Screen
    {100, 61, 0xE6},    // right Option (Alt_R)
    {102, 115, 0x4A},   // Home
    {103, 126, 0x52},   // arrow up
    {104, 116, 0x4B},   // Page Up
    {105, 123, 0x50},   // arrow left
    {106, 124, 0x4F},   // arrow right
    {107, 119, 0x4D},   // End
    {108, 125, 0x51},   // arrow down
    {109, 121, 0x4E},   // Page Down
    {110, 114, 0x49},   // Insert, at the position of the Help key
    {111, 117, 0x4C},   // forward Delete
    {113, 74, kNone},   // Mute
    {114, 73, kNone},   // Volume Down
    {115, 72, kNone},   // Volume Up
    {117, 81, 0x67},    // keypad equals
    {119, kNone, 0x48}, // Pause
    {125, 55, 0xE3},    // left Command (Super_L)
    {126, 54, 0xE7},    // right Command (Super_R)
    {127, kNone, 0x65}, // Menu
    {167, 79, kNone},   // media Record, as F18 (it has no macOS code)
    {183, 105, kNone},  // F13
    {184, 107, kNone},  // F14
    {185, 113, kNone},  // F15
    {186, 106, kNone},  // F16
    {187, 64, kNone},   // F17
    {188, 79, kNone},   // F18
    {189, 80, kNone},   // F19
    {190, 90, kNone},   // F20
};

constexpr unsigned kMaxX11Keycode = 255;

struct Columns {
  std::array<std::uint16_t, kMaxX11Keycode + 1> mac{};
  std::array<std::uint16_t, kMaxX11Keycode + 1> usage{};
};

constexpr Columns buildColumns() {
  Columns columns;
  columns.mac.fill(kNone);
  columns.usage.fill(kNone);
  for (const Row &row : kRows) {
    columns.mac[row.evdev + kX11KeycodeOffset] = row.mac;
    columns.usage[row.evdev + kX11KeycodeOffset] = row.usage;
  }
  return columns;
}

constexpr Columns kColumns = buildColumns();

std::optional<std::uint16_t> lookUp(const std::array<std::uint16_t, kMaxX11Keycode + 1> &column,
                                    unsigned x11Keycode) {
  if (x11Keycode > kMaxX11Keycode || column[x11Keycode] == kNone) {
    return std::nullopt;
  }
  return column[x11Keycode];
}

} // namespace

std::optional<std::uint16_t> macKeyCodeFromX11Keycode(unsigned x11Keycode) {
  return lookUp(kColumns.mac, x11Keycode);
}

std::optional<std::uint16_t> hidUsageFromX11Keycode(unsigned x11Keycode) {
  return lookUp(kColumns.usage, x11Keycode);
}

std::optional<std::uint64_t> modifierFlagOfMacKeyCode(std::uint16_t macKeyCode) {
  switch (macKeyCode) {
  case 54:
  case 55:
    return modifier_flags::kCommand;
  case 56:
  case 60:
    return modifier_flags::kShift;
  case 57:
    return modifier_flags::kCapsLock;
  case 58:
  case 61:
    return modifier_flags::kOption;
  case 59:
  case 62:
    return modifier_flags::kControl;
  case 63:
    return modifier_flags::kFunction;
  default:
    return std::nullopt;
  }
}

} // namespace platform
