#pragma once

#include "dictation_test_fixture.h"

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/navigation/navigation_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/recording_details/recording_details_bloc.h"
#include "blocs/user/user_bloc.h"

#include "platform/file_dialog/simulated_file_dialog.h"

#include "desktop_window_utils/desktop_window_utils.h"
#include "testing/event_loop.h"
#include "zorpa_components/app.h"
#include "zorpa_components/toast.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace lorvo_app::testing {

// Records the window sizes the navigation asks for.
class RecordingWindowUtils : public lorvo_native_tools::DesktopWindowUtilsInterface {
public:
  QCoro::Task<> initialize() override { co_return; }
  QCoro::Task<> resize(int height, int width) override {
    sizes.emplace_back(width, height);
    co_return;
  }
  QCoro::Task<> setBrightness(zorpa_components::Brightness) override { co_return; }
  QCoro::Task<> setWindowFloating(bool) override { co_return; }
  bool canBeTranslucent() const override { return false; }
  std::vector<QSize> sizes;
};

// Answers the permission questions with the set values and records the requests.
class ScriptedPermissions : public PermissionQueries {
public:
  QCoro::Task<bool> isInputMonitoringEnabled() override { co_return inputMonitoring; }
  QCoro::Task<bool> isAccessibilityTrusted() override { co_return accessibility; }
  QCoro::Task<bool> isMicrophonePermissionGranted() override { co_return microphone; }
  QCoro::Task<NotGrantedReasons> notGrantedReasons() override { co_return {}; }
  QCoro::Task<bool> requestMicrophoneAccess() override {
    requests.push_back("microphone");
    co_return microphone;
  }
  QCoro::Task<> openAccessibilitySettings() override {
    requests.push_back("accessibility settings");
    co_return;
  }
  bool inputMonitoring = true;
  bool accessibility = true;
  bool microphone = true;
  std::vector<std::string> requests;
};

// A signed-in page as the user sees it: the kit root (light or dark, German or English) with its
// navigator, a toast root, and the components of the signed-in core above the page, on the
// development backend, a real database and file store, and the simulated recorder and player.
class ScreenTest : public DictationTest {
protected:
  ScreenTest();
  ~ScreenTest() override;

  // Builds the kit root and the components (once) and shows what `build` makes inside them.
  QWidget *mount(const std::function<QWidget *(QWidget *parent)> &build,
                 zorpa_components::Brightness brightness = zorpa_components::Brightness::light,
                 const QString &locale = QStringLiteral("de"));

  // A stored recording of this session with a file on disk (a short WAVE file).
  lorvo_db::Recording addRecording(const QString &generatedText,
                                   std::optional<QString> editedText = std::nullopt);
  QString recordingFilePath(const lorvo_db::Recording &recording) const;

  // A whole dictation through the record button: press, one second of recording, press again,
  // and the transcription and storage run to their end.
  void dictateWithButton();
  // Makes the simulated recorder hear a level of its own in every reading (75 ms, 1200 samples),
  // so that both level views change all the time while a recording runs.
  void hearALevelChangingAtEveryReading();

  template <typename T = QWidget> T *find(const QString &name) const {
    return app ? app->findChild<T *>(name) : nullptr;
  }
  template <typename T = QWidget> std::vector<T *> findAll(const QString &name) const {
    std::vector<T *> found;
    if (app) {
      for (T *widget : app->findChildren<T *>(name)) {
        found.push_back(widget);
      }
    }
    return found;
  }
  static void click(QWidget *widget);
  static void hover(QWidget *widget);
  static void unhover(QWidget *widget);
  // Moves the pointer off every window.
  static void parkPointer();
  // The middle of the part of `widget` that is shown (a tall one may stand out of its window).
  static QPoint shownMiddle(const QWidget *widget);
  void advance(std::chrono::milliseconds time) { clock->advance(time); }
  // The wake-ups of the program over `span` while nothing else happens: the timers of the
  // application clock that fire while it is moved on by `span`, and the Qt timers of an interval
  // up to `span` registered on the window or any object in it.
  std::size_t idleWakeUps(std::chrono::milliseconds span);
  // Lets watched queries and posted work finish.
  void settle();
  // Writes a picture of the window to <build>/gallery/<name>.png.
  void saveGalleryPicture(const QString &name);

  std::shared_ptr<RecordingWindowUtils> windowUtils = std::make_shared<RecordingWindowUtils>();
  std::shared_ptr<ScriptedPermissions> permissionAnswers = std::make_shared<ScriptedPermissions>();
  const std::shared_ptr<platform::SimulatedFileDialog> fileDialog = simulated.fileDialog;
  // What the details component is made with; tests may change the factories before mount.
  RecordingDetailsServices detailsServices;

  std::shared_ptr<DictationBloc> dictation;
  std::shared_ptr<NavigationBloc> navigation;
  std::shared_ptr<RecordingDetailsBloc> details;
  std::shared_ptr<PermissionBloc> permission;
  std::shared_ptr<UserBloc> user;
  std::unique_ptr<zorpa_components::App> app;
  zorpa_components::ToastRoot *pageToasts = nullptr;
  QWidget *host = nullptr;
};

} // namespace lorvo_app::testing
