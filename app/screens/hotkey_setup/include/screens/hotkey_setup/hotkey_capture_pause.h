#pragma once

#include "screens/hotkey_setup/setup_hotkeys_listener_bloc.h"

#include "runtime/lifetime.h"
#include "zorpa_utils/pause.h"

#include <QWidget>

#include <vector>

namespace lorvo_app {

// While the hotkey setup listens, the hotkey and the dictation microphone start no dictation:
// pressing the current hotkey captures it instead of dictating (and pasting) into the modal.
// Holds the given pauses whenever the component's listening flag is true, from construction
// until it is destroyed. Main thread only.
class HotkeyCapturePause {
public:
  HotkeyCapturePause(SetupHotkeysListenerBloc &listener, std::vector<zorpa_utils::Pause> pauses);
  HotkeyCapturePause(const HotkeyCapturePause &) = delete;
  HotkeyCapturePause &operator=(const HotkeyCapturePause &) = delete;

  // The dictation pauses of the hotkey and dictation-microphone components above `context`
  // (none for a component that is not provided there).
  static std::vector<zorpa_utils::Pause> dictationPausesAbove(const QWidget *context);

private:
  void follow(bool listening);

  std::vector<zorpa_utils::Pause> pauses_;
  std::vector<zorpa_utils::Pause::Hold> holds_;
  // Declared last: the subscription ends before the holds go.
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
