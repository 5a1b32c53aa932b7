/*
 * Turns the settings' key list into the controller's combination and turns its pressed and
 * released statuses into dictation starts and stops. Both subscriptions are tied to lifetime_, so
 * they end with the bloc.
 */
#include "blocs/hotkey/hotkey_bloc.h"

#include "chordwatch/utils/physical_keyboard_helper.h"
#include "runtime/tasks.h"

#include <utility>

namespace lorvo_app {

// Each key goes through its macOS key code to the helper's physical key. A key for which the
// helper gives no physical key is dropped, which narrows the combination rather than failing.
chordwatch::Hotkey hotkeyFromLogicalKeys(const std::vector<LogicalKeyId> &keys) {
  chordwatch::Hotkey hotkey;
  for (LogicalKeyId key : keys) {
    const int code = macOSKeyCodeFromLogicalKey(key);
    if (auto physical = chordwatch::PhysicalKeyboardHelper::fromPlatformKeyCode(code)) {
      hotkey.keys.insert(*physical);
    }
  }
  return hotkey;
}

HotkeyBloc::HotkeyBloc(std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc,
                       std::shared_ptr<HotkeyDictation> dictationTarget)
    : dictation(std::move(dictationTarget)), settings(std::move(settingsBloc)) {
  settings->appSettings.listen(lifetime_,
                               [this](const std::optional<lorvo_db::AppSettings> &value) {
                                 // A null or empty value is ignored, leaving the current
                                 // combination in place.
                                 if (value && !value->hotkeys.empty()) {
                                   registerHotkeys(value->hotkeys);
                                 }
                               });
  controller.streamHotkeyStatusType(lifetime_, [this](chordwatch::HotkeyStatusType status) {
    if (status == chordwatch::HotkeyStatusType::pressed) {
      // Decided at press time, so pausing or unpausing while the keys are held does not change
      // what the matching release does.
      pressForwarded_ = !dictationPause.isPaused();
      if (pressForwarded_) {
        runtime::fireAndForget(dictation->startRecording(), "starting a dictation by hotkey");
      }
    } else if (std::exchange(pressForwarded_, false)) {
      // std::exchange clears the flag as it reads it, so a second released status, such as the one
      // setHotkey publishes, stops nothing.
      runtime::fireAndForget(dictation->stopRecording(true), "stopping a dictation by hotkey");
    }
  });
}

void HotkeyBloc::registerHotkeys(const std::vector<LogicalKeyId> &keys) {
  controller.setHotkey(hotkeyFromLogicalKeys(keys));
}

} // namespace lorvo_app
