#pragma once

#include "zorpa_auth/zorpa_auth_api_controller.h"

#include "dev_backend/dev_backend.h"
#include "platform/secure_storage/simulated_secure_storage.h"
#include "testing/event_loop.h"
#include "runtime/lifetime.h"
#include "runtime/manual_clock.h"
#include "zorpa_utils/secure_key_value_store.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace zorpa_auth::test {

inline constexpr const char *kItem = "lorvo_app_credentials_v1.lorvo_auth_session";
inline constexpr const char *kEmail = "anna@example.test";
inline constexpr const char *kPassword = "correct horse battery";

// A development backend with one account, a fake keychain behind the real secure store, and a
// manual application clock (its wall time is set explicitly where expiry matters).
class AuthFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(backend.start());
    backend.addAccount(kEmail, kPassword, "Anna");
  }

  std::shared_ptr<zorpa_utils::KeyValueStore> secureStore() {
    return std::make_shared<zorpa_utils::SecureKeyValueStore>("lorvo_app_credentials_v1", keychain);
  }

  // A controller on the backend whose first load has finished.
  std::unique_ptr<ZorpaAuthApiController> loadedController() {
    auto controller =
        std::make_unique<ZorpaAuthApiController>(backend.authBaseUrl(), secureStore());
    EXPECT_TRUE(
        testing_support::waitUntil([&] { return !controller->session().value().isLoading(); }));
    return controller;
  }

  // Records every value the holder delivers.
  void record(ZorpaAuthApiController &controller) {
    controller.session().listen(lifetime,
                                [this](const AuthSessionState &state) { states.push_back(state); });
  }

  // Sets the application clock to a moment after the expiry of `session`.
  void passExpiryOf(const AuthSession &session) {
    clock->setWallTime(session.expiresAt.toSystemTime() + std::chrono::seconds(1));
  }

  void setClockBefore(const AuthSession &session) {
    clock->setWallTime(session.expiresAt.toSystemTime() - std::chrono::minutes(1));
  }

  dev_backend::DevBackend backend;
  std::shared_ptr<platform::SimulatedSecureStorage> keychain =
      std::make_shared<platform::SimulatedSecureStorage>();
  runtime::ScopedManualClock clock;
  runtime::Lifetime lifetime;
  std::vector<AuthSessionState> states;
};

// "http://127.0.0.1:<port>" of a port that was free a moment ago and has nobody listening.
inline std::string unreachableBaseUrl() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  return "http://127.0.0.1:" + std::to_string(port);
}

// The session the backend opens for a sign-in of the fixture's account.
inline AuthSession sessionOf(const dev_backend::Session &session) {
  return AuthSession{session.id, session.token, DateTime::fromSystemTime(session.expiresAt)};
}

} // namespace zorpa_auth::test
