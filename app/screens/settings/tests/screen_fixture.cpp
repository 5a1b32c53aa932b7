/*
 * Builds the environment that each settings-screen test runs in. The constructor starts the
 * development backend with one account and points the program at it through LORVO_BACKEND_URL. It
 * installs the simulated platform services into the global registry, then wires an engine with the
 * HID plugin and the application channels. Tests then call buildCores, optionally signIn or
 * loginCore, and show a page. tap, press, settle and waitFor drain queued events while moving the
 * manual clock. The destructor tears everything down in roughly the reverse order: window, cores,
 * channels, engine, then the registered services and the environment variable.
 */
#include "screen_fixture.h"

#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "platform/audio/audio_recorder.h"
#include "platform/package_info/simulated_package_info.h"
#include "platform/paths/paths_platform.h"
#include "zorpa_auth/auth_session.h"
#include "zorpa_utils/multi_bloc_provider.h"
#include "zorpa_utils/secure_key_value_store.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "engine/binary_messenger.h"
#include "engine/service_registry.h"

#include <QApplication>
#include <QVBoxLayout>

namespace lorvo_app::screen_test {

using testing_support::drainEvents;
using testing_support::runTask;

ScreenTest::ScreenTest()
    : handler_([this](std::exception_ptr error, const std::string &what) {
        uncaught.push_back(what + ": " + runtime::describeError(error));
      }) {
  // A failed start is recorded as a test failure, but the rest of the setup still runs.
  EXPECT_TRUE(backend.start());
  // This is the only account the backend knows; signIn later opens a session for it by its email.
  backend.addAccount(kEmail, kPassword, "Anna Beispiel");
  // This is set before any core is built, so the built-in server choice resolves to this local
  // backend's URL.
  qputenv("LORVO_BACKEND_URL", QByteArray::fromStdString(backend.baseUrl()));
  auto &services = engine::ServiceRegistry::global();
  // The settings page's version label shows this version and build, as "Version: 1.4.0 (27)".
  simulated.packageInfo = std::make_shared<platform::SimulatedPackageInfo>(
      platform::PackageInfo{QStringLiteral("1.4.0"), QStringLiteral("27")});
  // All fixed folders lie inside the temporary folder, which is removed together with the fixture.
  simulated.paths = std::make_shared<platform::FixedPaths>(folder.path());
  // The destructor calls removeFrom on the same registry to undo this installation.
  simulated.installInto(services);
  // The engine gets its own registry, hostServices_, which is separate from the global one the
  // simulated services went into.
  engine_ = std::make_unique<engine::Engine>(hostServices_);
  // Devices that a test attaches to the simulated `hid` platform reach the program through this
  // plugin's channels.
  lorvo_native_tools::UsbHidListenerPlugin::registerWith(
      engine_->registrarForPlugin("LorvoNativeToolsPlugin"), hid);
  // The application end of the bus and its channel clients, as the application entry installs
  // them (the messenger not owned).
  channels_ = std::make_unique<ApplicationChannels>(
      std::shared_ptr<engine::BinaryMessenger>(std::shared_ptr<void>(), &engine_->appMessenger()),
      services);
}

// The window goes first, so no shown widget still refers to a core being released. The cores go
// from the signed-in one down to the app core, with events drained before the channels and the
// engine are destroyed.
ScreenTest::~ScreenTest() {
  closeWindow();
  authenticatedCore.reset();
  loginCore_.reset();
  serverCore.reset();
  appCore.reset();
  // Lets work queued by the released cores run before the channels that work may use are
  // destroyed.
  drainEvents();
  channels_.reset();
  auto &services = engine::ServiceRegistry::global();
  drainEvents();
  // The channels must be gone before this line, because their messenger pointer does not own its
  // target and points into the engine.
  engine_.reset();
  simulated.removeFrom(services);
  qunsetenv("LORVO_BACKEND_URL");
}

void ScreenTest::buildCores() {
  AppCoreServices services;
  // Hands the fake in, so the permission component's answers come from `permissions` and the test
  // can script them.
  services.permissions = permissions;
  appCore = runTask(buildAppCore(services));
  // Waits until app settings, server config and the macOS permission result have all loaded. On
  // timeout the ASSERT returns from this helper only, so the server core is never built and the
  // caller carries on.
  ASSERT_TRUE(waitFor([&] {
    return appCore->appSettingsBloc->appSettings.value().has_value() &&
           appCore->serverConfigBloc->settings.value().has_value() &&
           appCore->permissionBloc->macosResult.value().has_value();
  }));
  // The server core is built for the server choice the app core read from storage, which may be
  // empty.
  buildServerCore(appCore->serverConfigBloc->settings.value());
}

void ScreenTest::buildServerCore(std::optional<lorvo_server::ServerConfigSettings> choice) {
  ServerCoreServices services;
  // Both stores use kCredentialsStorePrefix: the secure one sits on the simulated keychain and the
  // legacy one on the simulated preferences.
  services.secureStore =
      std::make_shared<zorpa_utils::SecureKeyValueStore>(kCredentialsStorePrefix, keychain);
  services.legacyPreferencesStore = std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
      kCredentialsStorePrefix, preferences);
  serverCore = runTask(lorvo_app::buildServerCore(std::move(choice), services));
  // Waits until the auth controller's session is no longer loading, which is the point at which
  // any stored session has been read.
  ASSERT_TRUE(waitFor(
      [&] { return !serverCore->authBloc->apiController().session().value().isLoading(); }));
}

std::shared_ptr<AuthenticatedCore> ScreenTest::signIn() {
  // The session is opened directly on the backend instead of through the login pages. It is then
  // stored and published through the auth controller.
  const auto opened = backend.createSession(kEmail);
  const zorpa_auth::AuthSession session{opened.id, opened.token,
                                        lorvo_server::DateTime::fromSystemTime(opened.expiresAt)};
  runTask(serverCore->authBloc->apiController().storeThenPublishSession(session));
  AuthenticatedCoreServices services;
  // Needs both appCore and serverCore, so buildCores must have run first.
  authenticatedCore = runTask(buildAuthenticatedCore(appCore, serverCore, services));
  // This is an EXPECT, so the core is returned even if the user or the user settings never loaded.
  EXPECT_TRUE(waitFor([&] {
    return authenticatedCore->userBloc->user.value().has_value() &&
           authenticatedCore->userBloc->userSettings.value().has_value();
  }));
  return authenticatedCore;
}

std::shared_ptr<LoginCore> ScreenTest::loginCore() {
  // Each call builds a fresh login core from the current server core. It is kept in loginCore_ so
  // the destructor releases it before the server core.
  loginCore_ = buildLoginCore(*serverCore);
  return loginCore_;
}

void ScreenTest::acceptTerms() {
  change({.acceptedAppTerms = true});
}

std::vector<zorpa_utils::AnyBlocDefiner>
ScreenTest::definers(std::vector<zorpa_utils::AnyBlocDefiner> inner) const {
  // The order is app core, then server core, then `inner`, so the components of `inner` sit below
  // the ones they depend on.
  std::vector<zorpa_utils::AnyBlocDefiner> all = appCore->blocDefiners();
  for (auto &definer : serverCore->blocDefiners()) {
    all.push_back(definer);
  }
  for (auto &definer : inner) {
    all.push_back(definer);
  }
  return all;
}

QWidget *ScreenTest::show(std::vector<zorpa_utils::AnyBlocDefiner> providers,
                          std::function<QWidget *(QWidget *)> make,
                          zorpa_components::Brightness brightness, const char *language) {
  // Any earlier window is closed first, so each call starts with a fresh kit root and provider
  // tree.
  closeWindow();
  window_ = std::make_unique<QWidget>();
  window_->setObjectName(QStringLiteral("testWindow"));
  auto *layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The kit root's home builder makes an empty "homeView" with a margin-free layout; the page
  // built by `make` is added to that layout further down.
  app_ = new zorpa_components::App(
      QStringLiteral("Lorvo"), brightness,
      [] {
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("homeView"));
        auto *homeLayout = new QVBoxLayout(home);
        homeLayout->setContentsMargins(0, 0, 0, 0);
        return home;
      },
      zorpa_components::KitLocale::parse(QString::fromLatin1(language)));
  auto *toasts = new zorpa_components::ToastRoot(app_);
  // The providers wrap the toast root and everything under it, so pages and toasts can read every
  // provided component.
  layout->addWidget(new zorpa_utils::MultiBlocProvider(std::move(providers), toasts));
  // The gallery checks every saved image against this 450 by 600 size.
  window_->resize(450, 600);
  window_->show();
  // Making the window active lets keyboard focus land in it, which the hotkey test relies on when
  // it reads focusWidget.
  QApplication::setActiveWindow(window_.get());
  // Right after construction the navigator's current page is the home view built above, so `make`
  // receives it as the page's parent.
  QWidget *home = app_->navigator()->currentPage();
  page_ = make(home);
  home->layout()->addWidget(page_);
  // The page is settled before it is returned, so callers see it with its first loads and
  // animations done.
  settle();
  return page_;
}

void ScreenTest::closeWindow() {
  // Deleting the window also deletes the kit root and the page below it, so only the raw pointers
  // need clearing here.
  window_.reset();
  page_ = nullptr;
  app_ = nullptr;
  drainEvents();
}

std::vector<QWidget *> ScreenTest::findAll(const QString &name) const {
  std::vector<QWidget *> found;
  // Returns an empty list when no window is shown. The search is recursive through the whole
  // window tree.
  if (window_) {
    for (QWidget *widget : window_->findChildren<QWidget *>(name)) {
      found.push_back(widget);
    }
  }
  return found;
}

void ScreenTest::tap(const QString &name) {
  auto *tappable = find<zorpa_components::Tappable>(name);
  // A missing or disabled tappable fails the test and returns before anything is activated. The
  // name is added to the failure message.
  ASSERT_NE(tappable, nullptr) << name.toStdString();
  ASSERT_TRUE(tappable->isInteractive()) << name.toStdString() << " is disabled";
  tappable->activate();
  settle();
}

void ScreenTest::press(const QString &name) {
  auto *tappable = find<zorpa_components::Tappable>(name);
  ASSERT_NE(tappable, nullptr) << name.toStdString();
  // Unlike tap, this never checks isInteractive and only drains events without moving the clock.
  tappable->activate();
  drainEvents();
}

void ScreenTest::settle() {
  // Four rounds of 400 ms move the clock 1.6 s in total. Events are drained before each step and
  // once after, so work started in one round can finish in the next.
  for (int i = 0; i < 4; ++i) {
    drainEvents();
    clock->advance(std::chrono::milliseconds(400));
  }
  drainEvents();
}

bool ScreenTest::waitFor(const std::function<bool()> &condition) {
  // Each poll moves the clock 50 ms before it checks, so work that depends on timers can complete
  // while waiting. How long polling lasts is up to waitUntil.
  return testing_support::waitUntil([&] {
    clock->advance(std::chrono::milliseconds(50));
    return condition();
  });
}

std::vector<QString> ScreenTest::toastTitles() const {
  std::vector<QString> titles;
  // Returns an empty list when no window is shown; otherwise it lists every toast in the window in
  // tree order.
  if (window_) {
    for (auto *toast : window_->findChildren<zorpa_components::GlassyToast *>()) {
      titles.push_back(toast->title());
    }
  }
  return titles;
}

zorpa_components::Navigator *ScreenTest::navigator() const {
  return app_ ? app_->navigator() : nullptr;
}

lorvo_db::AppSettings ScreenTest::settings() const {
  // Default settings are returned until the component has loaded any.
  return appCore->appSettingsBloc->appSettings.value().value_or(lorvo_db::AppSettings{});
}

std::string ScreenTest::storedSettings() const {
  // Reads the raw stored text under the settings key, or "" when nothing is stored.
  return runTask(preferences->getString("lorvo_app_settings_v1.app_settings")).value_or("");
}

void ScreenTest::change(const lorvo_db::AppSettings::Changes &changes) {
  // The builder applies `changes` on top of the current settings, so fields not set in `changes`
  // keep their values.
  runTask(appCore->appSettingsBloc->updateAppSettingsBuilder(
      [changes](const lorvo_db::AppSettings &current) { return current.copyWith(changes); }));
  settle();
}

} // namespace lorvo_app::screen_test
