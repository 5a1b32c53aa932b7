/*
 * Holds a set of dictation pauses while a hotkey listener is listening: follow takes one hold per
 * pause when listening starts and drops them all when it stops. dictationPausesAbove collects the
 * pauses of whichever of HotkeyBloc and HidBloc are provided above a widget.
 */
#include "screens/hotkey_setup/hotkey_capture_pause.h"

#include "blocs/hid/hid_bloc.h"
#include "blocs/hotkey/hotkey_bloc.h"

#include "zorpa_utils/bloc_provider.h"

namespace lorvo_app {

HotkeyCapturePause::HotkeyCapturePause(SetupHotkeysListenerBloc &listener,
                                       std::vector<zorpa_utils::Pause> pauses)
    : pauses_(std::move(pauses)) {
  // At once, not on the holder's later delivery: the modal listens from the moment it opens.
  follow(listener.isListening.value());
  listener.isListening.listenChanges(lifetime_, [this](bool listening) { follow(listening); });
}

std::vector<zorpa_utils::Pause> HotkeyCapturePause::dictationPausesAbove(const QWidget *context) {
  std::vector<zorpa_utils::Pause> pauses;
  if (auto *hotkey = zorpa_utils::BlocProvider::maybeOf<HotkeyBloc>(context)) {
    pauses.push_back(hotkey->dictationPause);
  }
  if (auto *hid = zorpa_utils::BlocProvider::maybeOf<HidBloc>(context)) {
    pauses.push_back(hid->dictationPause);
  }
  return pauses;
}

void HotkeyCapturePause::follow(bool listening) {
  if (!listening) {
    holds_.clear();
    return;
  }
  // A repeated true while holds are already taken adds none, so no pause is held twice.
  if (holds_.empty()) {
    for (const zorpa_utils::Pause &pause : pauses_) {
      holds_.push_back(pause.hold());
    }
  }
}

} // namespace lorvo_app
