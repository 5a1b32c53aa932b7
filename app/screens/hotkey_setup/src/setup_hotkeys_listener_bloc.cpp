/*
 * Keeps the hotkey combination being typed in the setup modal. Key-downs of modifiers, letters and
 * digits collect in pressedKeys_, at most two and without repeats. Each event that finds a
 * modifier among them publishes the list on hotkeys, so the last acceptable list stays published
 * even after the capture restarts.
 */
#include "screens/hotkey_setup/setup_hotkeys_listener_bloc.h"

#include <algorithm>

namespace lorvo_app {

namespace keys = logical_keys;

std::shared_ptr<SetupHotkeysListenerBloc>
SetupHotkeysListenerBloc::create(std::vector<LogicalKeyId> hotkeys) {
  return std::make_shared<SetupHotkeysListenerBloc>(std::move(hotkeys));
}

SetupHotkeysListenerBloc::SetupHotkeysListenerBloc(std::vector<LogicalKeyId> hotkeys)
    : hotkeys(std::move(hotkeys)) {}

void SetupHotkeysListenerBloc::handleRawKeyEvent(const CapturedKeyEvent &event) {
  if (!isListening.value()) {
    return;
  }
  if (event.kind == CapturedKeyEvent::Kind::down) {
    // Limits the capture to two keys, so a third key-down starts over: Shift, A, B gives [Shift,
    // A], which is published, then [B], which has no modifier, so hotkeys stays [Shift, A].
    if (pressedKeys_.size() > 1) {
      pressedKeys_.clear();
    }
    if (isValidHotkeyKey(event.key) &&
        std::find(pressedKeys_.begin(), pressedKeys_.end(), event.key) == pressedKeys_.end()) {
      pressedKeys_.push_back(event.key);
    }
  }
  updateKeyCombination();
}

void SetupHotkeysListenerBloc::startListening() {
  isListening.add(true);
  pressedKeys_.clear();
}

void SetupHotkeysListenerBloc::stopListening() {
  isListening.add(false);
  pressedKeys_.clear();
}

void SetupHotkeysListenerBloc::resetToDefault() {
  // The default is published before listening stops, so it is the value Save returns.
  hotkeys.add({keys::kMetaRight});
  isListening.add(false);
  pressedKeys_.clear();
}

bool SetupHotkeysListenerBloc::isModifierKey(LogicalKeyId key) {
  static constexpr LogicalKeyId kModifiers[] = {
      keys::kMeta,        keys::kMetaLeft,     keys::kMetaRight, keys::kControl,
      keys::kControlLeft, keys::kControlRight, keys::kShift,     keys::kShiftLeft,
      keys::kShiftRight,  keys::kAlt,          keys::kAltLeft,   keys::kAltRight,
  };
  return std::find(std::begin(kModifiers), std::end(kModifiers), key) != std::end(kModifiers);
}

bool SetupHotkeysListenerBloc::isLetterOrNumberKey(LogicalKeyId key) {
  const std::string label = logicalKeyLabel(key);
  // A label longer than one character, such as a named key's, never counts as a letter or digit.
  if (label.size() != 1) {
    return false;
  }
  const char c = label[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool SetupHotkeysListenerBloc::isValidHotkeyKey(LogicalKeyId key) {
  return isModifierKey(key) || isLetterOrNumberKey(key);
}

bool SetupHotkeysListenerBloc::isValidHotkeyCombination() const {
  if (pressedKeys_.empty()) {
    return false;
  }
  const bool hasModifier = std::any_of(pressedKeys_.begin(), pressedKeys_.end(), isModifierKey);
  const bool othersValid = std::all_of(pressedKeys_.begin(), pressedKeys_.end(), [](auto key) {
    return isModifierKey(key) || isLetterOrNumberKey(key);
  });
  return hasModifier && othersValid;
}

void SetupHotkeysListenerBloc::updateKeyCombination() {
  if (isValidHotkeyCombination()) {
    hotkeys.add(pressedKeys_);
  }
}

} // namespace lorvo_app
