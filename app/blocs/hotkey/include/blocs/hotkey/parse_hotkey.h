#pragma once

#include "blocs/hotkey/logical_keys.h"

#include <string>
#include <vector>

namespace lorvo_app {

// The language of a hotkey text: the modifier names and their sides ("Strg (Links)",
// "Umschalt (Rechts)" or "Ctrl (Left)", "Shift (Right)"). The screens speak German; the English
// form serves English surroundings.
enum class HotkeyTextLanguage { german, english };

// The text that the screens show for the keys of a hotkey, in the names a PC keyboard gives its
// keys: the modifier keys first ("Super", "Strg", "Umschalt", "Alt", each with its side when it
// has one), then the other keys' labels, each in the order given, joined with " + ". Letters and
// digits are shown in upper case; a key without a label adds nothing. An empty list gives "".
// [right Super] gives "Super (Rechts)", [A, left Control] "Strg (Links) + A". The stored key ids
// keep their names (the Super keys are the Command keys of the key table).
std::string parseHotkey(const std::vector<LogicalKeyId> &keys,
                        HotkeyTextLanguage language = HotkeyTextLanguage::german);

} // namespace lorvo_app
