#include "platform/key_monitors/linux_key_codes.h"

#include "platform/key_events/key_event.h"

#include <array>

namespace platform {
namespace {

// X11 key codes are the kernel's evdev codes plus 8.
constexpr unsigned kX11KeycodeOffset = 8;
constexpr std::uint16_t kNone = 0xFFFF;

struct Row {
  unsigned evdev;
  std::uint16_t mac;
};

// Standard US keyboard, evdev code to the macOS virtual key code of the same position.
constexpr Row kRows[] = {
    {1, 53},                                                   // Escape
    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},   // 1 to 5
    {7, 22},    {8, 26},    {9, 28},    {10, 25},   {11, 29},  // 6 to 0
    {12, 27},                                                  // minus
    {13, 24},                                                  // equals
    {14, 51},                                                  // Backspace
    {15, 48},                                                  // Tab
    {16, 12},   {17, 13},   {18, 14},   {19, 15},   {20, 17},  // Q W E R T
    {21, 16},   {22, 32},   {23, 34},   {24, 31},   {25, 35},  // Y U I O P
    {26, 33},                                                  // left bracket
    {27, 30},                                                  // right bracket
    {28, 36},                                                  // Return
    {29, 59},                                                  // left Control
    {30, 0},    {31, 1},    {32, 2},    {33, 3},    {34, 5},   // A S D F G
    {35, 4},    {36, 38},   {37, 40},   {38, 37},              // H J K L
    {39, 41},                                                  // semicolon
    {40, 39},                                                  // quote
    {41, 50},                                                  // grave accent
    {42, 56},                                                  // left Shift
    {43, 42},                                                  // backslash
    {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},  // Z X C V B
    {49, 45},   {50, 46},                                      // N M
    {51, 43},                                                  // comma
    {52, 47},                                                  // period
    {53, 44},                                                  // slash
    {54, 60},                                                  // right Shift
    {55, 67},                                                  // keypad *
    {56, 58},                                                  // left Option (Alt_L)
    {57, 49},                                                  // Space
    {58, 57},                                                  // Caps Lock
    {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},  // F1 to F5
    {64, 97},   {65, 98},   {66, 100},  {67, 101},  {68, 109}, // F6 to F10
    {69, 71},                         // Num Lock, at the position of the keypad Clear key
    {71, 89},   {72, 91},   {73, 92}, // keypad 7 8 9
    {74, 78},                         // keypad minus
    {75, 86},   {76, 87},   {77, 88}, // keypad 4 5 6
    {78, 69},                         // keypad plus
    {79, 83},   {80, 84},   {81, 85}, // keypad 1 2 3
    {82, 82},                         // keypad 0
    {83, 65},                         // keypad decimal point
    {86, 10},                         // the ISO key left of Z
    {87, 103},                        // F11
    {88, 111},                        // F12
    {96, 76},                         // keypad Enter
    {97, 62},                         // right Control
    {98, 75},                         // keypad slash
    {100, 61},                        // right Option (Alt_R)
    {102, 115},                       // Home
    {103, 126},                       // arrow up
    {104, 116},                       // Page Up
    {105, 123},                       // arrow left
    {106, 124},                       // arrow right
    {107, 119},                       // End
    {108, 125},                       // arrow down
    {109, 121},                       // Page Down
    {110, 114},                       // Insert, at the position of the Help key
    {111, 117},                       // forward Delete
    {113, 74},                        // Mute
    {114, 73},                        // Volume Down
    {115, 72},                        // Volume Up
    {117, 81},                        // keypad equals
    {125, 55},                        // left Command (Super_L)
    {126, 54},                        // right Command (Super_R)
    {167, 79},                        // media Record, as F18 (it has no macOS code)
    {183, 105}, {184, 107}, {185, 113}, {186, 106}, // F13 to F16
    {187, 64},  {188, 79},  {189, 80},  {190, 90},  // F17 to F20
};

constexpr unsigned kMaxX11Keycode = 255;

constexpr std::array<std::uint16_t, kMaxX11Keycode + 1> buildTable() {
  std::array<std::uint16_t, kMaxX11Keycode + 1> table{};
  for (auto &entry : table) {
    entry = kNone;
  }
  for (const Row &row : kRows) {
    table[row.evdev + kX11KeycodeOffset] = row.mac;
  }
  return table;
}

constexpr auto kTable = buildTable();

} // namespace

std::optional<std::uint16_t> macKeyCodeFromX11Keycode(unsigned x11Keycode) {
  if (x11Keycode > kMaxX11Keycode || kTable[x11Keycode] == kNone) {
    return std::nullopt;
  }
  return kTable[x11Keycode];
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
