#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// X11 key codes are the kernel's evdev codes plus 8.
inline constexpr unsigned kX11KeycodeOffset = 8;

// The macOS virtual key code of the key at the position of an X11 key code (evdev code + 8) on
// a standard US keyboard; nothing for keys without a macOS counterpart. The media Record key
// gives 79, the code of F18, as the hotkey setting stores it.
std::optional<std::uint16_t> macKeyCodeFromX11Keycode(unsigned x11Keycode);

// The USB HID keyboard usage of the key at the position of an X11 key code, for the keys of a
// standard PC keyboard; nothing for other keys.
std::optional<std::uint16_t> hidUsageFromX11Keycode(unsigned x11Keycode);

// The modifier flag that a macOS modifier key code (54 to 63) stands for; nothing for other keys.
std::optional<std::uint64_t> modifierFlagOfMacKeyCode(std::uint16_t macKeyCode);

// The X11 key codes of the sided modifier keys.
namespace x11_key_codes {
inline constexpr unsigned kControlLeft = 37;
inline constexpr unsigned kShiftLeft = 50;
inline constexpr unsigned kShiftRight = 62;
inline constexpr unsigned kAltLeft = 64;
inline constexpr unsigned kControlRight = 105;
inline constexpr unsigned kAltRight = 108;
inline constexpr unsigned kSuperLeft = 133;
inline constexpr unsigned kSuperRight = 134;
} // namespace x11_key_codes

} // namespace platform
