#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The macOS virtual key code of the key at the position of an X11 key code (evdev code + 8) on
// a standard US keyboard; nothing for keys without a macOS counterpart. The media Record key
// gives 79, the code of F18, as the hotkey setting stores it.
std::optional<std::uint16_t> macKeyCodeFromX11Keycode(unsigned x11Keycode);

// The modifier flag that a macOS modifier key code (54 to 63) stands for; nothing for other keys.
std::optional<std::uint64_t> modifierFlagOfMacKeyCode(std::uint16_t macKeyCode);

} // namespace platform
