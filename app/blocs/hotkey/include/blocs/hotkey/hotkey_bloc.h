#pragma once

#include "blocs/hotkey/hotkey_dictation.h"
#include "blocs/hotkey/logical_keys.h"

#include "chordwatch/utils/hotkey_status_controller.h"
#include "lorvo_db/app_settings_bloc.h"
#include "runtime/lifetime.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/pause.h"

#include <memory>
#include <vector>

namespace lorvo_app {

// Ties the hotkey of the settings to dictation: keeps its controller's combination equal to the
// settings' key list, starts a dictation when the combination becomes pressed and stops it, as
// a key release, when it becomes released. Only a release that follows a press it passed on
// stops: every settings value with keys sets the combination again, which publishes released,
// and that must not end a dictation that the record button or the dictation microphone started
// (a change of any setting while the hotkey is held still stops, as a release). An empty key
// list keeps the combination before it. While `dictationPause` is held, a press starts nothing
// and its release stops nothing. Main thread only.
class HotkeyBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(HotkeyBloc)

  HotkeyBloc(std::shared_ptr<lorvo_db::AppSettingsBloc> settings,
             std::shared_ptr<HotkeyDictation> dictation);
  HotkeyBloc(const HotkeyBloc &) = delete;
  HotkeyBloc &operator=(const HotkeyBloc &) = delete;

  // The physical keys of `keys` that the key tables know, as the combination.
  void registerHotkeys(const std::vector<LogicalKeyId> &keys);

  const std::shared_ptr<HotkeyDictation> dictation;
  const std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  chordwatch::HotkeyStatusController controller;
  // Held while the keys are meant for something else (the hotkey setup captures them): the
  // window's key events then pass on to the focused view as well.
  zorpa_utils::Pause dictationPause;

private:
  // The press before the next release started a dictation (it came while not paused).
  bool pressForwarded_ = false;
  // Declared last: its subscriptions end before the members they use.
  runtime::Lifetime lifetime_;
};

// The combination of a settings key list: the physical key of each key that the key tables
// know; the others are left out.
chordwatch::Hotkey hotkeyFromLogicalKeys(const std::vector<LogicalKeyId> &keys);

} // namespace lorvo_app
