#include "platform/key_events/key_event.h"
#include "platform/key_monitors/linux_key_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace platform {
namespace {

struct KeycodeCase {
  const char *key;
  unsigned x11Keycode;
  std::optional<std::uint16_t> macKeyCode;
};

class LinuxKeyCodeTable : public testing::TestWithParam<KeycodeCase> {};

TEST_P(LinuxKeyCodeTable, MapsTheKeyAtThatPosition) {
  EXPECT_EQ(macKeyCodeFromX11Keycode(GetParam().x11Keycode), GetParam().macKeyCode)
      << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    UsKeyboard, LinuxKeyCodeTable,
    testing::Values(
        KeycodeCase{"A", 38, 0}, KeycodeCase{"S", 39, 1}, KeycodeCase{"Q", 24, 12},
        KeycodeCase{"Z", 52, 6}, KeycodeCase{"digit 1", 10, 18}, KeycodeCase{"digit 5", 14, 23},
        KeycodeCase{"digit 0", 19, 29}, KeycodeCase{"grave", 49, 50}, KeycodeCase{"comma", 59, 43},
        KeycodeCase{"Return", 36, 36}, KeycodeCase{"Escape", 9, 53},
        KeycodeCase{"Super_R", 134, 54}, KeycodeCase{"Super_L", 133, 55},
        KeycodeCase{"Shift_L", 50, 56}, KeycodeCase{"Shift_R", 62, 60},
        KeycodeCase{"Caps_Lock", 66, 57}, KeycodeCase{"Alt_L", 64, 58},
        KeycodeCase{"Alt_R", 108, 61}, KeycodeCase{"Control_L", 37, 59},
        KeycodeCase{"Control_R", 105, 62}, KeycodeCase{"F1", 67, 122}, KeycodeCase{"F12", 96, 111},
        KeycodeCase{"F13", 191, 105}, KeycodeCase{"F18", 196, 79}, KeycodeCase{"F20", 198, 90},
        KeycodeCase{"Up", 111, 126}, KeycodeCase{"Left", 113, 123}, KeycodeCase{"Home", 110, 115},
        KeycodeCase{"Next", 117, 121}, KeycodeCase{"Delete", 119, 117}, KeycodeCase{"KP_0", 90, 82},
        KeycodeCase{"KP_8", 80, 91}, KeycodeCase{"KP_Enter", 104, 76},
        KeycodeCase{"KP_Decimal", 91, 65},
        // The media keys of the physical-key table, and Record, which a hotkey keeps as F18.
        KeycodeCase{"XF86AudioMute", 121, 74}, KeycodeCase{"XF86AudioLowerVolume", 122, 73},
        KeycodeCase{"XF86AudioRaiseVolume", 123, 72}, KeycodeCase{"XF86AudioRecord", 175, 79},
        // No macOS counterpart or outside the X11 range.
        KeycodeCase{"reserved", 8, std::nullopt}, KeycodeCase{"Menu", 135, std::nullopt},
        KeycodeCase{"Print", 107, std::nullopt}, KeycodeCase{"zero", 0, std::nullopt},
        KeycodeCase{"past the range", 256, std::nullopt}));

struct UsageCase {
  const char *key;
  unsigned x11Keycode;
  std::optional<std::uint16_t> usage;
};

class LinuxKeyUsageTable : public testing::TestWithParam<UsageCase> {};

TEST_P(LinuxKeyUsageTable, GivesTheUsbUsageOfTheKeyAtThatPosition) {
  EXPECT_EQ(hidUsageFromX11Keycode(GetParam().x11Keycode), GetParam().usage) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    UsKeyboard, LinuxKeyUsageTable,
    testing::Values(
        UsageCase{"A", 38, 0x04}, UsageCase{"Z", 52, 0x1D}, UsageCase{"digit 1", 10, 0x1E},
        UsageCase{"digit 0", 19, 0x27}, UsageCase{"Escape", 9, 0x29},
        UsageCase{"Control_L", 37, 0xE0}, UsageCase{"Shift_L", 50, 0xE1},
        UsageCase{"Alt_L", 64, 0xE2}, UsageCase{"Super_L", 133, 0xE3},
        UsageCase{"Control_R", 105, 0xE4}, UsageCase{"Shift_R", 62, 0xE5},
        UsageCase{"Alt_R", 108, 0xE6}, UsageCase{"Super_R", 134, 0xE7}, UsageCase{"F1", 67, 0x3A},
        UsageCase{"F12", 96, 0x45}, UsageCase{"Print", 107, 0x46},
        UsageCase{"Scroll_Lock", 78, 0x47}, UsageCase{"Pause", 127, 0x48},
        UsageCase{"Menu", 135, 0x65}, UsageCase{"KP_Equal", 125, 0x67},
        UsageCase{"KP_Enter", 104, 0x58}, UsageCase{"Up", 111, 0x52},
        // Keys of the macOS column that have no usage here, and codes outside the table.
        UsageCase{"F18", 196, std::nullopt}, UsageCase{"XF86AudioRecord", 175, std::nullopt},
        UsageCase{"XF86AudioMute", 121, std::nullopt}, UsageCase{"reserved", 8, std::nullopt},
        UsageCase{"past the range", 256, std::nullopt}));

// Only Record shares a code: it stands for F18 (X11 key code 196).
TEST(LinuxKeyCodeTableShape, NoTwoKeysShareAMacKeyCodeButRecordAndF18) {
  constexpr unsigned kRecord = 175;
  std::map<std::uint16_t, unsigned> seen;
  for (unsigned keycode = 0; keycode <= 255; ++keycode) {
    if (keycode == kRecord) {
      continue;
    }
    if (auto mac = macKeyCodeFromX11Keycode(keycode)) {
      auto [it, inserted] = seen.emplace(*mac, keycode);
      EXPECT_TRUE(inserted) << "mac code " << *mac << " from " << it->second << " and " << keycode;
    }
  }
  ASSERT_TRUE(seen.contains(79));
  EXPECT_EQ(seen.at(79), 196u);
  EXPECT_EQ(macKeyCodeFromX11Keycode(kRecord), std::optional<std::uint16_t>(79));
  // Letters, digits, punctuation, F1-F20, navigation, arrows, keypad and the modifiers.
  EXPECT_GE(seen.size(), 100u);
}

TEST(LinuxKeyCodeTableShape, ModifierKeysCarryTheirDeviceIndependentFlag) {
  const std::map<std::uint16_t, std::uint64_t> expected = {
      {54, modifier_flags::kCommand},  {55, modifier_flags::kCommand},
      {56, modifier_flags::kShift},    {60, modifier_flags::kShift},
      {57, modifier_flags::kCapsLock}, {58, modifier_flags::kOption},
      {61, modifier_flags::kOption},   {59, modifier_flags::kControl},
      {62, modifier_flags::kControl},  {63, modifier_flags::kFunction}};
  for (std::uint16_t code = 0; code < 128; ++code) {
    auto it = expected.find(code);
    EXPECT_EQ(modifierFlagOfMacKeyCode(code),
              it == expected.end() ? std::nullopt : std::optional<std::uint64_t>(it->second))
        << code;
  }
}

// Each modifier key of a pair has its own device-dependent flag; Caps Lock and fn have none.
TEST(LinuxKeyCodeTableShape, ModifierKeysOfAPairCarryTheirOwnDeviceFlag) {
  namespace device = device_modifier_flags;
  const std::map<std::uint16_t, std::uint64_t> expected = {
      {54, device::kRightCommand}, {55, device::kLeftCommand}, {56, device::kLeftShift},
      {60, device::kRightShift},   {58, device::kLeftOption},  {61, device::kRightOption},
      {59, device::kLeftControl},  {62, device::kRightControl}};
  std::uint64_t all = 0;
  for (std::uint16_t code = 0; code < 128; ++code) {
    auto it = expected.find(code);
    EXPECT_EQ(deviceModifierFlagOf(code), it == expected.end() ? 0 : it->second) << code;
    EXPECT_EQ(all & deviceModifierFlagOf(code), 0u) << "flag shared by " << code;
    all |= deviceModifierFlagOf(code);
    // The device flags stay clear of the device-independent ones.
    EXPECT_EQ(deviceModifierFlagOf(code) & 0xFFFF0000u, 0u) << code;
  }
}

} // namespace
} // namespace platform
