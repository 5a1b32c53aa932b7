#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace platform {

// The physical key of a key event of the application's windows, as a USB HID keyboard usage: by
// its X11 key code (the event's native scan code) where the event carries one, so that left and
// right modifiers differ; else by its Qt key (modifiers count as their left keys). Nothing for a
// key without a usage.
std::optional<std::uint16_t> hidUsageOfKeyEvent(const QKeyEvent &event);

// Whether a modifier key event is for the right key of its pair: by its X11 key code, then by its
// X11 key symbol, then by its Qt key. Nothing when the event does not say (a synthesized event).
std::optional<bool> isRightModifierKeyEvent(const QKeyEvent &event);

} // namespace platform
