#pragma once

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/dictation/dictation_recording_controller.h"

#include "platform/simulated/simulated_platform.h"

#include "dev_backend/dev_backend.h"
#include "runtime/manual_clock.h"
#include "testing/event_loop.h"
#include "typefill/typefill_platform.h"
#include "zorpa_components/toast.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace lorvo_app::testing {

// Records every delivery instead of reaching the host.
class RecordingTypefill : public typefill::TypefillPlatform {
public:
  QCoro::Task<bool> pasteIntoCursor(std::string text) override {
    typed.push_back(std::move(text));
    co_return true;
  }
  QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) override {
    pasted.push_back(std::move(text));
    co_return pasteTaken;
  }
  std::vector<std::string> typed;
  std::vector<std::string> pasted;
  // The answer of a clipboard paste: false as when the program in front never asked for the text.
  bool pasteTaken = true;
};

// Everything the dictation meets, real where it can be: the development backend with a signed-in
// session, a database and a file store in a temporary folder, the settings component on
// simulated preferences, the simulated recorder and player in the service registry, a toast root
// and the application clock stopped. Printed lines are captured.
class DictationTest : public ::testing::Test {
protected:
  DictationTest();
  ~DictationTest() override;

  std::shared_ptr<DictationRecordingController> makeController();
  std::shared_ptr<DictationBloc> makeBloc();

  // The settings with one change, published at once.
  void changeSettings(const lorvo_db::AppSettings::Changes &changes);

  // Starts and lets the (simulated) recorder start.
  void start(DictationRecordingController &controller);
  // Runs a stop to its end, moving the clock over the pause before the recorder stops.
  void stop(DictationRecordingController &controller, bool isKeyUpEvent = false);

  std::vector<QString> toastTitles() const;
  std::vector<std::string> linesSinceMark() const;
  void markLines() { mark_ = lines_.size(); }
  // Dismisses every toast shown so far, so that a case of a table starts without its
  // predecessor's.
  void dismissToasts() {
    for (auto *toast : toastRoot->toasts()) {
      toast->dismiss();
    }
    testing_support::drainEvents();
  }
  bool printed(const std::string &line) const;
  std::vector<lorvo_db::Recording> storedRecordings();
  std::vector<std::string> recordingFiles() const;

  runtime::ScopedManualClock clock;
  QTemporaryDir folder;
  dev_backend::DevBackend backend;
  // Installed in the service registry for the test's run.
  platform::SimulatedPlatform simulated;
  const std::shared_ptr<platform::SimulatedSecureStorage> keychain = simulated.secureStorage;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc;
  std::shared_ptr<lorvo_db::AppDatabase> database;
  lorvo_db::AppSession session;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore;
  const std::shared_ptr<platform::SimulatedPreferences> preferences = simulated.preferences;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc;
  const std::shared_ptr<platform::SimulatedAudioRecorderPlatform> recorders = simulated.recorders;
  const std::shared_ptr<platform::SimulatedAudioPlayerPlatform> players = simulated.players;
  std::shared_ptr<RecordingTypefill> typefill = std::make_shared<RecordingTypefill>();
  QWidget window;
  zorpa_components::ToastRoot *toastRoot = nullptr;
  std::shared_ptr<KitDictationToasts> toasts = std::make_shared<KitDictationToasts>();

private:
  std::vector<std::string> lines_;
  std::size_t mark_ = 0;
  QtMessageHandler previousHandler_ = nullptr;
};

} // namespace lorvo_app::testing
