#pragma once

#include "screens/hotkey_setup/setup_hotkeys_listener_bloc.h"

#include <optional>

class QKeyEvent;

namespace lorvo_app {

// The key id of the hotkey setting for a key event of the application window. Modifier keys
// are told left from right by `platform::isRightModifierKeyEvent`; an event that does not say (a
// synthesized one) reads as the left key.
// Letters and digits give their unshifted character, keypad keys their keypad id, named keys
// (function keys, arrows, Escape, ...) theirs; a key that the setting has no id for gives an id
// of the named-key plane that no table knows, so it still counts as "some other key".
LogicalKeyId logicalKeyFromKeyEvent(const QKeyEvent &event);

// The event as the hotkey capture takes it: a press is a key-down, or a repeat when the system
// repeats it; a release is a key-up (a release the system sends between repeats is a repeat).
// None for events that are neither a press nor a release.
std::optional<CapturedKeyEvent> capturedKeyEventFrom(const QKeyEvent &event);

} // namespace lorvo_app
