#pragma once

#include "blocs/hotkey/logical_keys.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"

#include <memory>
#include <vector>

namespace lorvo_app {

// One key event of the application window as the hotkey capture sees it.
struct CapturedKeyEvent {
  enum class Kind { down, repeat, up };
  Kind kind = Kind::down;
  LogicalKeyId key = 0;
};

// Captures the key presses of the hotkey setup modal and keeps the last acceptable combination:
// one or two keys, at least one of them a modifier, the others letters or digits, in the order
// pressed. Releases remove nothing; a key-down after two captured keys starts a new capture.
// Lives exactly as long as its modal. Main thread only.
class SetupHotkeysListenerBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(SetupHotkeysListenerBloc)

  static std::shared_ptr<SetupHotkeysListenerBloc> create(std::vector<LogicalKeyId> hotkeys);
  explicit SetupHotkeysListenerBloc(std::vector<LogicalKeyId> hotkeys);

  // Ignored unless listening. A key-down first empties a capture of two or more keys, then adds
  // its key when it is a modifier, a letter or a digit; every event (down, repeat, up) then
  // publishes the capture when it is acceptable.
  void handleRawKeyEvent(const CapturedKeyEvent &event);
  void startListening();
  void stopListening();
  // Publishes [right Command], stops listening and empties the capture.
  void resetToDefault();

  // The twelve modifier keys: Command (Meta), Control, Shift and Alt, either side, left, right.
  static bool isModifierKey(LogicalKeyId key);
  // Whether the key's label is one character A-Z, a-z or 0-9.
  static bool isLetterOrNumberKey(LogicalKeyId key);

  // The keys captured since listening started or since the last clearing, in pressing order.
  const std::vector<LogicalKeyId> &pressedKeys() const { return pressedKeys_; }

  zorpa_utils::DataSubject<bool> isListening{false};
  zorpa_utils::DataSubject<std::vector<LogicalKeyId>> hotkeys;

private:
  static bool isValidHotkeyKey(LogicalKeyId key);
  bool isValidHotkeyCombination() const;
  void updateKeyCombination();

  std::vector<LogicalKeyId> pressedKeys_;
};

} // namespace lorvo_app
