#pragma once

#include "cores/app_core.h"
#include "cores/authenticated_core.h"
#include "cores/login_core.h"
#include "cores/server_core.h"

#include "platform/simulated/simulated_platform.h"

#include "dev_backend/dev_backend.h"
#include "engine/engine.h"
#include "fake_chordwatch_platform.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_app::testing {

// The type names of the components `definers` provide, in their order.
std::vector<std::string> typeNames(const std::vector<zorpa_utils::AnyBlocDefiner> &definers);

// Everything the cores are built on, simulated where a desktop would be needed and real where
// it can be: the development backend, SQLite and the file system in a temporary folder, the
// simulated preferences, keychain, window, recorder and player in the service registry, the HID
// and permission plug-ins of the host on simulated devices and grants over real channels, and
// a fake key-event source. Printed lines and uncaught errors are captured.
class CoresTest : public ::testing::Test {
protected:
  CoresTest();
  ~CoresTest() override;

  AppCoreServices appServices();
  std::shared_ptr<AppCore> buildApp();
  // On the development backend (a custom configuration on its address) by default.
  std::shared_ptr<ServerCore>
  buildServer(std::optional<lorvo_server::ServerConfigSettings> settings);
  std::shared_ptr<ServerCore> buildServer();
  std::shared_ptr<AuthenticatedCore> buildAuthenticated(std::shared_ptr<AppCore> app,
                                                        std::shared_ptr<ServerCore> server);
  // Waits until the server core's session holder has read the stored session.
  void waitForSession(const ServerCore &server);

  // Opens a session for the account at the backend and stores it in the keychain.
  dev_backend::Session storeSignedInSession();
  // A settings change, published and stored.
  void changeSettings(const std::shared_ptr<AppCore> &app, lorvo_db::AppSettings::Changes changes);

  QString libraryFolder() const;
  QString recordingsFolder() const;
  // SELECT COUNT(*) of `table` in the application database, read on a connection of its own.
  int rowCount(const char *table) const;
  std::vector<std::string> recordingFiles() const;
  // Fills the library folder as an earlier run leaves it: one session with `recordings` rows
  // and their files.
  void seedEarlierRun(int recordings);

  bool printed(const std::string &line) const;
  int printedCount(const std::string &line) const;

  static constexpr const char *kEmail = "anna@example.test";
  static constexpr const char *kPassword = "correct horse battery";
  static constexpr const char *kSessionKey = "lorvo_app_credentials_v1.lorvo_auth_session";

  QTemporaryDir folder;
  dev_backend::DevBackend backend;
  // Installed in the service registry of the application and in the host's.
  platform::SimulatedPlatform simulated;
  const std::shared_ptr<platform::SimulatedPreferences> preferences = simulated.preferences;
  const std::shared_ptr<platform::SimulatedSecureStorage> keychain = simulated.secureStorage;
  const std::shared_ptr<platform::SimulatedWindow> window = simulated.window;
  const std::shared_ptr<platform::SimulatedAudioRecorderPlatform> recorders = simulated.recorders;
  const std::shared_ptr<platform::SimulatedAudioPlayerPlatform> players = simulated.players;
  const std::shared_ptr<platform::SimulatedHidPlatform> hid = simulated.hid;
  const std::shared_ptr<platform::SimulatedPermissions> permissions = simulated.permissions;
  std::shared_ptr<chordwatch::FakeChordwatchPlatform> keys =
      std::make_shared<chordwatch::FakeChordwatchPlatform>();
  engine::ServiceRegistry hostServices;
  std::unique_ptr<engine::Engine> engine;
  std::vector<std::string> uncaughtErrors;

private:
  std::unique_ptr<engine::ScopedService<chordwatch::ChordwatchPlatform>> scopedKeys_;
  std::unique_ptr<runtime::ScopedUncaughtErrorHandler> errors_;
  QtMessageHandler previousHandler_ = nullptr;
};

} // namespace lorvo_app::testing
