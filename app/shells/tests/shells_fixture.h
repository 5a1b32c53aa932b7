#pragma once

#include "shells/app_loader.h"
#include "shells/authenticated_app.h"
#include "shells/loading_app.h"
#include "shells/login_app.h"
#include "shells/server_core_builder.h"
#include "shells/start_up.h"
#include "shells/system_appearance.h"

#include "cores/application_channels.h"
#include "generated_plugin_registrant.h"

#include "dev_backend/dev_backend.h"
#include "platform/preferences/simulated_preferences.h"
#include "platform/secure_storage/simulated_secure_storage.h"
#include "platform/window/simulated_window.h"

#include "engine/engine.h"
#include "engine/service_registry.h"
#include "runtime/manual_clock.h"
#include "runtime/next_turn.h"
#include "runtime/tasks.h"
#include "zorpa_utils/key_value_store.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace shells_test {

// A page that names its state, so that a test sees which page a shell shows.
inline lorvo_app::PageFactory namedPage(QString name) {
  return [name](QWidget *parent) {
    auto *page = new QLabel(name, parent);
    page->setObjectName(QStringLiteral("page:") + name);
    return page;
  };
}

inline QString nameOf(lorvo_app::LoginState state) {
  switch (state) {
  case lorvo_app::LoginState::overview:
    return "overview";
  case lorvo_app::LoginState::signInEmail:
    return "signInEmail";
  case lorvo_app::LoginState::signUpEmail:
    return "signUpEmail";
  case lorvo_app::LoginState::settings:
    return "settings";
  }
  return {};
}

inline QString nameOf(const lorvo_app::NavigationState &state) {
  static const char *const kNames[] = {"home",    "history",          "settings",
                                       "account", "recordingDetails", "feedback"};
  return kNames[state.index()];
}

// The right Super key pressed in the signed-in window, held past the toggle time on `clock` and
// released: one dictation. Waits for the hotkey to be registered first, and for the recording to
// end.
inline void dictateInWindow(lorvo_app::AuthenticatedApp &signedIn,
                            runtime::ScopedManualClock &clock) {
  lorvo_app::HotkeyBloc &hotkeys = *signedIn.core()->hotkeyBloc;
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return hotkeys.controller.hotkey.value().has_value(); }));
  lorvo_app::DictationRecordingController &dictation = signedIn.core()->dictationBloc->controller();
  auto recording = [&] {
    return dictation.status.value() == lorvo_app::DictationRecordingStatus::recording;
  };
  QWidget *target = signedIn.pageHost()->page();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Super_R, Qt::NoModifier, 134, 0, 0);
  QApplication::sendEvent(target, &press);
  ASSERT_TRUE(testing_support::waitUntil(recording));
  clock->advance(std::chrono::milliseconds(400));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Super_R, Qt::NoModifier, 134, 0, 0);
  QApplication::sendEvent(target, &release);
  testing_support::drainEvents();
  clock->advance(std::chrono::milliseconds(60));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !recording(); }));
}

// A store that answers every read on a later turn of the event loop, as a store on disk does.
class LaterTurnStore : public zorpa_utils::KeyValueStore {
public:
  explicit LaterTurnStore(std::shared_ptr<zorpa_utils::KeyValueStore> inner)
      : inner_(std::move(inner)) {}
  QCoro::Task<std::optional<std::string>> getString(std::string key) override {
    QCoro::Task<> turn = runtime::nextTurn();
    co_await std::move(turn);
    auto value = co_await inner_->getString(std::move(key));
    co_return value;
  }
  QCoro::Task<> setString(std::string key, std::string value) override {
    return inner_->setString(std::move(key), std::move(value));
  }
  QCoro::Task<> removeValue(std::string key) override {
    return inner_->removeValue(std::move(key));
  }

private:
  std::shared_ptr<zorpa_utils::KeyValueStore> inner_;
};

// The whole application side on the simulated platform, as the host runs it: the engine with
// every native plug-in registered, the services of the backend table, the development backend
// as the built-in backend, and private data, config and state folders.
class ShellsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folders.isValid());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      qputenv(name, (folders.path() + "/" + name).toUtf8());
    }
    ASSERT_TRUE(server.start());
    qputenv("LORVO_BACKEND_URL", QByteArray::fromStdString(server.baseUrl()));
    server.addAccount("ada@example.org", "secret-password", "Ada");
    // The registry outlives the test: each test starts on empty preferences and an empty
    // keychain, as on a new desktop, so that no server choice or session of an earlier test
    // (whose backend has gone) reaches it.
    services().install<platform::PreferencesPlatform>(
        std::make_shared<platform::SimulatedPreferences>());
    services().install<platform::SecureStoragePlatform>(
        std::make_shared<platform::SimulatedSecureStorage>());
    engine = std::make_unique<engine::Engine>();
    registerGeneratedPlugins(*engine);
    // As the application entry installs them.
    channels =
        std::make_unique<lorvo_app::ApplicationChannels>(std::shared_ptr<engine::BinaryMessenger>(
            &engine->appMessenger(), [](engine::BinaryMessenger *) {}));
    window = std::dynamic_pointer_cast<platform::SimulatedWindow>(
        services().find<platform::WindowPlatform>());
    ASSERT_NE(window, nullptr);
    lorvo_app::SystemAppearance::instance().setBrightnessSource(
        [this] { return systemBrightness; });
    lorvo_app::SystemAppearance::instance().setLocaleSource([this] { return systemLocale; });
  }

  void TearDown() override {
    host.reset();
    core.reset();
    testing_support::drainEvents();
    channels.reset();
    engine.reset();
    lorvo_app::SystemAppearance::instance().setBrightnessSource({});
    lorvo_app::SystemAppearance::instance().setLocaleSource({});
    testing_support::drainEvents();
  }

  static engine::ServiceRegistry &services() { return engine::ServiceRegistry::global(); }

  lorvo_app::AppLoaderOptions fakePages() {
    lorvo_app::AppLoaderOptions options;
    options.loginPages = [](lorvo_app::LoginState state) { return namedPage(nameOf(state)); };
    options.authenticatedPages = [](const lorvo_app::NavigationState &state) {
      return namedPage(nameOf(state));
    };
    return options;
  }

  // Builds the app core and shows the root view in a window of its own, without letting the
  // event loop run: what follows is up to the test. `freshServerChoice`: the server choice is
  // read anew from the moment the view is made, so the builder sees the empty seed first.
  void mountRoot(lorvo_app::AppLoaderOptions options, bool freshServerChoice = false) {
    core = testing_support::runTask(lorvo_app::buildAppCore());
    if (freshServerChoice) {
      core->serverConfigBloc = std::make_shared<lorvo_app::ServerConfigBloc>(
          std::make_shared<LaterTurnStore>(core->serverConfigBloc->store));
    }
    host = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(host.get());
    column->setContentsMargins(0, 0, 0, 0);
    root = lorvo_app::buildRootView(core, std::move(options)).release();
    column->addWidget(root);
    host->resize(450, 600);
    host->show();
  }

  // Waits until the newest server core is shown and its loader shows the login shell.
  bool waitForSignedOutRoot() {
    return testing_support::waitUntil([this] {
      auto *builder = serverCoreBuilder();
      return builder != nullptr && !builder->isBuilding() && builder->core() != nullptr &&
             loader() != nullptr && loader()->serverCore() == builder->core() &&
             shownShell<lorvo_app::LoginApp>() != nullptr;
    });
  }

  lorvo_app::ServerCoreBuilder *serverCoreBuilder() const {
    return root->findChild<lorvo_app::ServerCoreBuilder *>();
  }
  lorvo_app::AppLoader *loader() const { return root->findChild<lorvo_app::AppLoader *>(); }
  template <typename Shell> Shell *shownShell() const {
    lorvo_app::AppLoader *current = loader();
    return current == nullptr ? nullptr : qobject_cast<Shell *>(current->shell());
  }
  template <typename Shell> Shell *waitForShell() {
    Shell *shell = nullptr;
    testing_support::waitUntil([&] { return (shell = shownShell<Shell>()) != nullptr; });
    return shell;
  }
  // The name of the page the shown shell shows ("" for none).
  QString shownPage() const {
    lorvo_app::PageHost *pages = nullptr;
    if (auto *login = shownShell<lorvo_app::LoginApp>()) {
      pages = login->pageHost();
    } else if (auto *signedIn = shownShell<lorvo_app::AuthenticatedApp>()) {
      pages = signedIn->pageHost();
    }
    if (pages == nullptr || pages->page() == nullptr) {
      return {};
    }
    return pages->page()->objectName().mid(5);
  }

  zorpa_auth::ZorpaAuthApiController &auth() const {
    return loader()->serverCore()->authBloc->apiController();
  }
  // Signs Ada in with a new session of the development backend.
  zorpa_auth::AuthSession signIn() {
    const dev_backend::Session created = server.createSession("ada@example.org");
    zorpa_auth::AuthSession session;
    session.id = created.id;
    session.token = created.token;
    session.expiresAt = lorvo_server::DateTime::fromSystemTime(created.expiresAt);
    testing_support::runTask(auth().setSession(session));
    return session;
  }

  QTemporaryDir folders;
  std::vector<std::string> failures;
  runtime::ScopedUncaughtErrorHandler handler{
      [this](std::exception_ptr error, const std::string &what) {
        failures.push_back(what + ": " + runtime::describeError(error));
      }};
  dev_backend::DevBackend server;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<lorvo_app::ApplicationChannels> channels;
  std::shared_ptr<platform::SimulatedWindow> window;
  zorpa_components::Brightness systemBrightness = zorpa_components::Brightness::light;
  QLocale systemLocale{QLocale::German};
  std::shared_ptr<lorvo_app::AppCore> core;
  std::unique_ptr<QWidget> host;
  QWidget *root = nullptr;
};

} // namespace shells_test
