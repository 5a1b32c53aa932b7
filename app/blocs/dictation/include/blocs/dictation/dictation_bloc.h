#pragma once

#include "blocs/dictation/dictation_recording_controller.h"
#include "blocs/dictation/scroll_controller.h"

#include "runtime/lifetime.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"

#include <memory>
#include <optional>
#include <vector>

namespace lorvo_app {

// The dictation component of the signed-in core: the input devices, the chosen one (following
// the settings), the scroll positions of the two recording lists and the state machine. Screens
// find it with DictationBloc::of. Main thread.
class DictationBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(DictationBloc)

  static constexpr std::chrono::milliseconds kScrollDuration{300};

  DictationBloc(std::shared_ptr<lorvo_db::AppDatabase> database, lorvo_db::AppSession session,
                std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc,
                std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc,
                std::shared_ptr<lorvo_db::RecordingFileStore> fileStore,
                std::shared_ptr<DictationToasts> toasts = std::make_shared<KitDictationToasts>(),
                DictationEnvironment environment = DictationEnvironment::system());

  QCoro::Task<> startRecording();
  QCoro::Task<> stopRecording(bool isKeyUpEvent = false);
  // Asks the recorder service for its devices and publishes them; a failure goes to the
  // uncaught-error handler of the caller that does not wait.
  QCoro::Task<> reloadInputDevices();
  // The listed device whose id is the selected one; none means the system's default input.
  std::optional<platform::AudioInputDevice> selectedInputDevice() const;

  const std::shared_ptr<lorvo_db::AppDatabase> &database() const { return database_; }
  const lorvo_db::AppSession &session() const { return session_; }
  const std::shared_ptr<lorvo_db::RecordingFileStore> &fileStore() const { return fileStore_; }
  DictationRecordingController &controller() { return *controller_; }
  const std::shared_ptr<DictationToasts> &toasts() const { return toasts_; }

  ScrollController homeListScrollController;
  ScrollController historyListScrollController;
  zorpa_utils::DataSubject<std::vector<platform::AudioInputDevice>> inputDevices{{}};
  zorpa_utils::DataSubject<std::optional<QString>> selectedInputDeviceId{std::nullopt};

private:
  void scrollToBottom();

  std::shared_ptr<lorvo_db::AppDatabase> database_;
  lorvo_db::AppSession session_;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc_;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore_;
  std::shared_ptr<DictationToasts> toasts_;
  std::shared_ptr<DictationRecordingController> controller_;
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
