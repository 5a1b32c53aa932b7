/*
 * Builds the environment every core test runs on and undoes it afterwards. The constructor routes
 * Qt info messages into a shared line list, collects uncaught errors, installs the simulated
 * platform in both the global service registry and a host registry, builds an engine on the host
 * registry with the HID and permission plug-ins, installs the native-tools platform over the
 * engine's messenger, and starts the development backend with one account. The destructor drains
 * events and removes these in roughly the reverse order. The helpers build cores by running their
 * tasks to completion and draining events, and they read the database and the recording folder
 * directly to check what the cores left.
 */
#include "core_test_fixture.h"

#include "lorvo_native_tools_native/macos_permissions_plugin.h"
#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

#include "lorvo_db/app_database.h"
#include "lorvo_db/db_utils.h"
#include "lorvo_db/recordings_table_companion.h"
#include "lorvo_db/sqlite_connection.h"
#include "platform/paths/paths_platform.h"
#include "zorpa_auth/auth_session.h"

#include "engine/service_registry.h"
#include "testing/event_loop.h"
#include "runtime/tasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace lorvo_app::testing {

namespace {
// Points at `lines` while a fixture is alive and is nulled in the destructor, so messages logged
// afterwards are dropped.
std::vector<std::string> *capturedLines = nullptr;

// Only info messages are kept; every other type is swallowed rather than passed to the previous
// handler.
void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (capturedLines && type == QtInfoMsg) {
    capturedLines->push_back(message.toStdString());
  }
}

// One list is shared by all fixtures; each constructor clears it, so printed() sees only the
// current test's lines.
std::vector<std::string> lines;
} // namespace

using testing_support::runTask;
using testing_support::waitUntil;

CoresTest::CoresTest() {
  lines.clear();
  capturedLines = &lines;
  // The old handler is kept so the destructor can reinstall it.
  previousHandler_ = qInstallMessageHandler(captureMessage);
  errors_ = std::make_unique<runtime::ScopedUncaughtErrorHandler>(
      [this](std::exception_ptr error, const std::string &what) {
        uncaughtErrors.push_back(what + ": " + runtime::describeError(error));
      });

  simulated.installInto(engine::ServiceRegistry::global());
  scopedKeys_ = std::make_unique<engine::ScopedService<chordwatch::ChordwatchPlatform>>(keys);

  // The same simulated services also go into the host registry, so the engine and its plug-ins see
  // the same devices and storage as the application.
  simulated.installInto(hostServices);
  engine = std::make_unique<engine::Engine>(hostServices);
  lorvo_native_tools::UsbHidListenerPlugin::registerWith(
      engine->registrarForPlugin("LorvoNativeToolsPlugin"), hid);
  lorvo_native_tools::MacOSPermissionsPlugin::registerWith(
      engine->registrarForPlugin("LorvoNativeToolsPlugin"));
  // This platform is built on the engine's messenger, so the destructor removes it before the
  // engine is reset.
  engine::ServiceRegistry::global().install<lorvo_native_tools::LorvoNativeToolsPlatform>(
      std::make_shared<lorvo_native_tools::MethodChannelLorvoNativeTools>(engine->appMessenger()));

  EXPECT_TRUE(backend.start());
  backend.addAccount(kEmail, kPassword, "Anna");
}

CoresTest::~CoresTest() {
  // Queued callbacks run first, while all services are still installed, before anything is torn
  // down.
  testing_support::drainEvents();
  permissions->joinAnswers();
  engine::ServiceRegistry::global().remove<lorvo_native_tools::LorvoNativeToolsPlatform>();
  engine.reset();
  scopedKeys_.reset();
  simulated.removeFrom(engine::ServiceRegistry::global());
  qInstallMessageHandler(previousHandler_);
  capturedLines = nullptr;
}

AppCoreServices CoresTest::appServices() {
  AppCoreServices services;
  services.paths = std::make_shared<platform::FixedPaths>(folder.path());
  return services;
}

std::shared_ptr<AppCore> CoresTest::buildApp() {
  // runTask drives the build to completion; the drain then delivers events the new core queued
  // while starting.
  auto core = runTask(buildAppCore(appServices()));
  testing_support::drainEvents();
  return core;
}

std::shared_ptr<ServerCore>
CoresTest::buildServer(std::optional<lorvo_server::ServerConfigSettings> settings) {
  return runTask(buildServerCore(std::move(settings)));
}

std::shared_ptr<ServerCore> CoresTest::buildServer() {
  // The default points a custom server configuration at the backend's own base URL.
  return buildServer(lorvo_server::ServerConfigSettings{lorvo_server::ServerConfig::kCustomKey,
                                                        backend.baseUrl()});
}

std::shared_ptr<AuthenticatedCore>
CoresTest::buildAuthenticated(std::shared_ptr<AppCore> app, std::shared_ptr<ServerCore> server) {
  auto core = runTask(buildAuthenticatedCore(std::move(app), std::move(server)));
  testing_support::drainEvents();
  return core;
}

void CoresTest::waitForSession(const ServerCore &server) {
  ASSERT_TRUE(
      waitUntil([&] { return !server.authBloc->apiController().session().value().isLoading(); }));
}

dev_backend::Session CoresTest::storeSignedInSession() {
  const auto opened = backend.createSession(kEmail);
  // The stored value is an encoded AuthSession carrying the backend session's id, token and
  // expiry, kept under the key the cores read.
  keychain->seed(kSessionKey,
                 zorpa_auth::AuthSession{opened.id, opened.token,
                                         lorvo_server::DateTime::fromSystemTime(opened.expiresAt)}
                     .encode());
  return opened;
}

void CoresTest::changeSettings(const std::shared_ptr<AppCore> &app,
                               lorvo_db::AppSettings::Changes changes) {
  runTask(app->appSettingsBloc->updateAppSettingsBuilder(
      [changes](const lorvo_db::AppSettings &current) { return current.copyWith(changes); }));
  testing_support::drainEvents();
}

QString CoresTest::libraryFolder() const {
  return platform::FixedPaths(folder.path()).libraryFolder();
}

QString CoresTest::recordingsFolder() const {
  return libraryFolder() + QStringLiteral("/recording_file_store/recordings");
}

int CoresTest::rowCount(const char *table) const {
  const QString file = libraryFolder() + QStringLiteral("/app_db_v1.sqlite");
  if (!QFileInfo::exists(file)) {
    return 0; // opening it here would create it
  }
  // A separate connection, so the count does not depend on any core's open database.
  auto connection = lorvo_db::SqliteConnection::open(file.toStdString());
  auto statement = connection.prepare(std::string("SELECT COUNT(*) FROM ") + table);
  // COUNT(*) always yields exactly one row.
  EXPECT_TRUE(statement.step());
  return int(statement.int64(0));
}

std::vector<std::string> CoresTest::recordingFiles() const {
  std::vector<std::string> names;
  // Only plain files, sorted by name; a missing folder gives an empty list.
  for (const QString &name : QDir(recordingsFolder()).entryList(QDir::Files, QDir::Name)) {
    names.push_back(name.toStdString());
  }
  return names;
}

void CoresTest::seedEarlierRun(int recordings) {
  // Opens the same database name in the same library folder the core uses; it is closed when this
  // function returns.
  lorvo_db::AppDatabase database(
      lorvo_db::DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), libraryFolder()));
  // One app session with default values; every seeded recording refers to it.
  const auto session = runTask(database.appSessionsDao().insertAppSession({}));
  ASSERT_TRUE(QDir().mkpath(recordingsFolder()));
  for (int i = 0; i < recordings; ++i) {
    const auto id = lorvo_db::RecordingId::generate();
    runTask(database.recordingsDao().insertRecording(lorvo_db::RecordingsTableCompanion::insert(
        lorvo_db::CloudRecordingId{id.id}, session.id, QStringLiteral("model"),
        QStringLiteral("Text %1").arg(i), lorvo_db::RecordingFileType::aacLc,
        lorvo_db::Duration(std::chrono::seconds(3)), id)));
    // Each file is named after its recording's id, so rows and files correspond one to one.
    QFile file(recordingsFolder() + QLatin1Char('/') + id.id + QStringLiteral(".m4a"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("audio");
  }
}

bool CoresTest::printed(const std::string &line) const {
  return printedCount(line) > 0;
}

int CoresTest::printedCount(const std::string &line) const {
  // Counts exact, whole-line matches only.
  return int(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> typeNames(const std::vector<zorpa_utils::AnyBlocDefiner> &definers) {
  std::vector<std::string> names;
  for (const auto &definer : definers) {
    names.emplace_back(definer.typeName());
  }
  return names;
}

} // namespace lorvo_app::testing
