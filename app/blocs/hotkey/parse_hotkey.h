#pragma once

#include "hotkey/logical_keys.h"

#include <string>
#include <vector>

namespace lorvo_app {

// The language of the side names in a hotkey text ("Links", "Rechts" or "Left", "Right"). The
// screens speak German; the English form serves English surroundings.
enum class HotkeyTextLanguage { german, english };

// The text that the screens show for the keys of a hotkey: the modifier keys first ("⌘",
// "Ctrl", "Shift", "Alt", each with its side when it has one), then the other keys' labels,
// each in the order given, joined with " + ". Letters and digits are shown in upper case; a
// key without a label adds nothing. An empty list gives "". [right Command] gives
// "⌘ (Rechts)", [A, left Control] "Ctrl (Links) + A".
std::string parseHotkey(const std::vector<LogicalKeyId> &keys,
                        HotkeyTextLanguage language = HotkeyTextLanguage::german);

} // namespace lorvo_app
