#pragma once

#include "cores/app_core.h"
#include "cores/application_channels.h"
#include "cores/authenticated_core.h"
#include "cores/login_core.h"
#include "cores/server_core.h"

#include "dev_backend/dev_backend.h"
#include "engine/engine.h"
#include "platform/simulated/simulated_platform.h"
#include "zorpa_components/app.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/toast.h"
#include "runtime/manual_clock.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lorvo_app::screen_test {

inline constexpr const char *kEmail = "anna@example.test";
inline constexpr const char *kPassword = "correct horse battery";

// The permission questions with scripted answers and a record of the requests.
class FakePermissions : public PermissionQueries {
public:
  QCoro::Task<bool> isInputMonitoringEnabled() override { co_return true; }
  QCoro::Task<bool> isAccessibilityTrusted() override { co_return accessibility; }
  QCoro::Task<bool> isMicrophonePermissionGranted() override { co_return microphone; }
  QCoro::Task<NotGrantedReasons> notGrantedReasons() override { co_return reasons; }
  QCoro::Task<bool> requestMicrophoneAccess() override {
    requests.push_back("microphone");
    co_return microphone;
  }
  QCoro::Task<> openAccessibilitySettings() override {
    requests.push_back("accessibility settings");
    co_return;
  }
  bool accessibility = true;
  bool microphone = false;
  NotGrantedReasons reasons;
  std::vector<std::string> requests;
};

// What the program meets, as real as the test session allows: the development backend (the
// built-in instance points at it), the cores built by the start-up's own builders, simulated
// preferences, keychain, window, URL opener, recorder, update service and HID devices (through
// the real HID channels of an engine), and a manual clock. `show` puts a page into a kit root
// below the providers of the cores, with a toast root, as the shells do.
class ScreenTest : public ::testing::Test {
public:
  ScreenTest();
  ~ScreenTest() override;

  // Builds the app core and a server core for the stored choice (the built-in instance when
  // none), as the start-up does, and waits until the stored settings and session are read.
  void buildCores();
  // A new server core for `choice`.
  void buildServerCore(std::optional<lorvo_server::ServerConfigSettings> choice);
  // Signs the fixture's account in (the session stored in the keychain) and builds the
  // signed-in core.
  std::shared_ptr<AuthenticatedCore> signIn();
  std::shared_ptr<LoginCore> loginCore();
  // Marks the terms as accepted in the stored settings.
  void acceptTerms();

  // The app core's and server core's components, then `inner` (outermost first).
  std::vector<zorpa_utils::AnyBlocDefiner>
  definers(std::vector<zorpa_utils::AnyBlocDefiner> inner = {}) const;

  // Shows the page that `make` builds (its parent is below every provider) in a window of
  // 450 by 600 and returns it.
  QWidget *show(std::vector<zorpa_utils::AnyBlocDefiner> providers,
                std::function<QWidget *(QWidget *)> make,
                zorpa_components::Brightness brightness = zorpa_components::Brightness::light,
                const char *language = "de");
  void closeWindow();

  // The widget named `name`; "outer/inner" names one below another.
  template <typename T = QWidget> T *find(const QString &name) const {
    QWidget *scope = window_.get();
    const QStringList parts = name.split('/');
    for (qsizetype i = 0; scope != nullptr && i + 1 < parts.size(); ++i) {
      scope = scope->findChild<QWidget *>(parts[i]);
    }
    return scope ? scope->findChild<T *>(parts.last()) : nullptr;
  }
  // Every shown widget named `name`.
  std::vector<QWidget *> findAll(const QString &name) const;
  // Activates the tappable named `name` (its tap action), then lets the tree settle.
  void tap(const QString &name);
  // Activates it without moving the clock (for what must be seen before it times out).
  void press(const QString &name);
  // Runs queued events and moves the clock past every animation.
  void settle();
  // Waits (on the event loop) until `condition` holds.
  bool waitFor(const std::function<bool()> &condition);
  std::vector<QString> toastTitles() const;
  zorpa_components::Navigator *navigator() const;
  QWidget *page() const { return page_; }
  // The kit root the page is shown in.
  zorpa_components::App *kitRoot() const { return app_; }

  // The settings the app core holds now.
  lorvo_db::AppSettings settings() const;
  // The settings text stored in the preferences.
  std::string storedSettings() const;
  // Writes a settings change through the component, as a tile does, and waits for it.
  void change(const lorvo_db::AppSettings::Changes &changes);

  runtime::ScopedManualClock clock;
  QTemporaryDir folder;
  dev_backend::DevBackend backend;
  // Installed in the service registry for the test's run, on the version 1.4.0 (27) and fixed
  // folders in `folder`.
  platform::SimulatedPlatform simulated;
  const std::shared_ptr<platform::SimulatedPreferences> preferences = simulated.preferences;
  const std::shared_ptr<platform::SimulatedSecureStorage> keychain = simulated.secureStorage;
  const std::shared_ptr<platform::SimulatedUrlOpener> urlOpener = simulated.urlOpener;
  const std::shared_ptr<platform::SimulatedWindow> windowService = simulated.window;
  const std::shared_ptr<platform::SimulatedAudioRecorderPlatform> recorders = simulated.recorders;
  const std::shared_ptr<platform::SimulatedUpdater> updater = simulated.updater;
  const std::shared_ptr<platform::SimulatedHidPlatform> hid = simulated.hid;
  std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>();
  std::vector<std::string> uncaught;

  std::shared_ptr<AppCore> appCore;
  std::shared_ptr<ServerCore> serverCore;
  std::shared_ptr<AuthenticatedCore> authenticatedCore;
  std::shared_ptr<LoginCore> loginCore_;

private:
  engine::ServiceRegistry hostServices_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<ApplicationChannels> channels_;
  runtime::ScopedUncaughtErrorHandler handler_;
  std::unique_ptr<QWidget> window_;
  QWidget *page_ = nullptr;
  zorpa_components::App *app_ = nullptr;
};

} // namespace lorvo_app::screen_test
