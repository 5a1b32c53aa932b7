/*
 * Test fixture that starts a development backend and, on each makeApp call, registers a fresh
 * account and opens a session for it. It then builds the settings, navigation, login-navigation,
 * backend and user components around a shown App root. The root's page factory records its page
 * widget in `page`, where place() later adds views. The order is SetUp, then makeApp, then
 * waitForUser or place; `page` is null until makeApp has run the factory. Uncaught runtime errors
 * go into `failures` instead of ending the test.
 */
#pragma once

#include "blocs/navigation/navigation_bloc.h"
#include "blocs/user/user_bloc.h"

#include "desktop_window_utils/desktop_window_utils.h"
#include "dev_backend/dev_backend.h"
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_server/lorvo_backend_api.h"
#include "platform/preferences/simulated_preferences.h"
#include "platform/window/simulated_window.h"

#include "runtime/manual_clock.h"
#include "runtime/tasks.h"
#include "zorpa_components/app.h"
#include "zorpa_utils/multi_bloc_provider.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace shells_test {

// Adds the bearer token of one backend session to every request.
class BearerToken : public lorvo_server::RequestInterceptor {
public:
  explicit BearerToken(std::string token) : token_(std::move(token)) {}
  // The request is taken by value, so only the returned copy carries the header; the coroutine
  // never suspends.
  QCoro::Task<lorvo_server::HttpRequest> onRequest(lorvo_server::HttpRequest request) override {
    request.headers.add("Authorization", QByteArray::fromStdString("Bearer " + token_));
    co_return request;
  }

private:
  std::string token_;
};

// A shown kit root whose page sits below providers of the navigation, login navigation and user
// components, as the pages of the shells do; the user is read from the development backend.
class FramesFixture : public ::testing::Test {
protected:
  // A fatal failure in SetUp skips the test body, so no test runs without the backend.
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // Makes the components (the user named `userName`) and the root.
  void makeApp(zorpa_components::Brightness brightness = zorpa_components::Brightness::light,
               const std::string &userName = "Ada Lovelace", const QString &locale = "de") {
    // One account per root, so that a test may make several.
    const std::string email = "user" + std::to_string(++accounts) + "@example.org";
    server.addAccount(email, "secret-password", userName);
    const std::string token = server.createSession(email).token;
    // The settings component is new for each root but reads the same `preferences`, so stored
    // settings carry over from one root to the next within a test.
    settings = std::make_shared<lorvo_db::AppSettingsBloc>(
        std::make_shared<zorpa_utils::SharedPreferencesKeyValueStore>(
            lorvo_db::AppSettingsBloc::kStorePrefix, preferences));
    navigation = std::make_shared<lorvo_app::NavigationBloc>(
        settings, std::make_shared<lorvo_native_tools::DesktopWindowUtils>(window));
    loginNavigation = std::make_shared<lorvo_app::LoginNavigationBloc>();
    auto api = lorvo_server::LorvoBackendApi::create(server.baseUrl(),
                                                     {std::make_shared<BearerToken>(token)});
    backend = std::make_shared<lorvo_server::LorvoBackendBloc>(
        lorvo_server::ServerConfig::custom(server.baseUrl()), nullptr, api);
    user = std::make_shared<lorvo_app::UserBloc>(backend);

    // Assigning `app` destroys the previous root, and with it the views placed on its page, before
    // the new one is shown.
    app = std::make_unique<zorpa_components::App>(
        QString(), brightness,
        [this] {
          auto *inner = new QWidget;
          inner->setObjectName("framesPage");
          new QVBoxLayout(inner);
          inner->layout()->setContentsMargins(0, 0, 0, 0);
          auto *providers = new zorpa_utils::MultiBlocProvider(
              {zorpa_utils::BlocDefiner<lorvo_app::NavigationBloc>(navigation),
               zorpa_utils::BlocDefiner<lorvo_app::UserBloc>(user),
               zorpa_utils::BlocDefiner<lorvo_app::LoginNavigationBloc>(loginNavigation)},
              inner);
          // Overwritten each time the factory runs, so after a second makeApp it points to the
          // newest root's page.
          page = inner;
          return providers;
        },
        zorpa_components::KitLocale::parse(locale));
    app->resize(450, 600);
    app->show();
    QApplication::setActiveWindow(app.get());
    // Draining lets the root lay out and take the active state before the test inspects any
    // widget.
    testing_support::drainEvents();
  }

  // Waits until the user has been read from the backend.
  void waitForUser() {
    // An ASSERT failure here returns only from this helper; the calling test carries on unless it
    // checks for a fatal failure itself.
    ASSERT_TRUE(testing_support::waitUntil([this] { return user->user.value().has_value(); }));
    testing_support::drainEvents();
  }

  // Puts `view` on the page (below the providers) and lets it lay out.
  template <typename W> W *place(W *view) {
    // Adding the view to the page's layout makes the page its parent, so it is destroyed with the
    // root unless a test deletes it first.
    page->layout()->addWidget(view);
    view->show();
    testing_support::drainEvents();
    return view;
  }

  void TearDown() override {
    // The root goes first, and its deferred deletions are drained while the components and the
    // server are still alive; the members are then destroyed in reverse order of declaration.
    app.reset();
    testing_support::drainEvents();
  }

  runtime::ScopedManualClock clock;
  std::vector<std::string> failures;
  // Declared before `server`, so it is destroyed after it, and errors raised while the backend
  // shuts down are still recorded.
  runtime::ScopedUncaughtErrorHandler handler{
      [this](std::exception_ptr error, const std::string &what) {
        failures.push_back(what + ": " + runtime::describeError(error));
      }};
  dev_backend::DevBackend server;
  std::shared_ptr<platform::SimulatedPreferences> preferences =
      std::make_shared<platform::SimulatedPreferences>();
  std::shared_ptr<platform::SimulatedWindow> window =
      std::make_shared<platform::SimulatedWindow>(QRect(100, 100, 450, 600));
  std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  std::shared_ptr<lorvo_app::NavigationBloc> navigation;
  std::shared_ptr<lorvo_app::LoginNavigationBloc> loginNavigation;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backend;
  std::shared_ptr<lorvo_app::UserBloc> user;
  std::unique_ptr<zorpa_components::App> app;
  QWidget *page = nullptr;
  int accounts = 0;
};

} // namespace shells_test
