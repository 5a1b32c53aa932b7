// The application core: its components, the window level that follows the settings, the
// storage openers and the failures of its build.
#include "core_test_fixture.h"

#include "cores/channel_permission_queries.h"

#include "lorvo_db/app_settings.h"
#include "platform/paths/paths_platform.h"
#include "testing/event_loop.h"

#include <QFileInfo>

namespace lorvo_app::testing {
namespace {

using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// Records every window level asked for, and sets it on the real window utilities.
class RecordingWindowUtils : public lorvo_native_tools::DesktopWindowUtils {
public:
  using DesktopWindowUtils::DesktopWindowUtils;
  // The request is recorded before delegating, so the order of requests is kept even if the real
  // call fails.
  QCoro::Task<> setWindowFloating(bool floating) override {
    levels.push_back(floating);
    co_await DesktopWindowUtils::setWindowFloating(floating);
  }
  std::vector<bool> levels;
};

class AppCoreTest : public CoresTest {
protected:
  // drainEvents lets the unawaited level calls and pending settings reads finish before the caller
  // checks anything.
  std::shared_ptr<AppCore> buildWithRecordedLevels() {
    auto services = appServices();
    services.windowUtils = windowUtils;
    auto core = runTask(buildAppCore(services));
    drainEvents();
    return core;
  }

  // The utilities are built on the fixture's window, so the levels they set show in
  // window->level().
  std::shared_ptr<RecordingWindowUtils> windowUtils =
      std::make_shared<RecordingWindowUtils>(window);
};

TEST_F(AppCoreTest, ProvidesItsComponentsInTheDocumentedOrder) {
  const auto core = buildApp();
  const auto definers = core->blocDefiners();
  // The components must come in this order.
  EXPECT_EQ(typeNames(definers), (std::vector<std::string>{"AppSettingsBloc", "StorageProviderBloc",
                                                           "PermissionBloc", "ServerConfigBloc"}));
  ASSERT_EQ(definers.size(), 4u);
  EXPECT_EQ(definers[0].instance(), core->appSettingsBloc.get());
  EXPECT_EQ(definers[1].instance(), core->storageProviderBloc.get());
  EXPECT_EQ(definers[2].instance(), core->permissionBloc.get());
  EXPECT_EQ(definers[3].instance(), core->serverConfigBloc.get());
  // A second call gives the same list again.
  EXPECT_EQ(typeNames(core->blocDefiners()), typeNames(definers)) << "every read gives the list";
}

TEST_F(AppCoreTest, SetsTheWindowLevelAtOnceAndOnceForEveryChangeOfFloating) {
  const auto core = buildWithRecordedLevels();
  // The stored settings are still being read: the defaults do not float.
  EXPECT_EQ(windowUtils->levels, std::vector<bool>{false});
  EXPECT_EQ(window->level(), platform::WindowLevel::normal);

  struct Step {
    const char *name;
    lorvo_db::AppSettings::Changes changes;
    std::vector<bool> levelsAfter;
  };
  // Each step lists every level set so far. Only a floating value that differs from the last one
  // set adds an entry. For example, "floating on again with another setting" leaves {false, true}.
  const std::vector<Step> steps = {
      {"another setting", {.translucent = false}, {false}},
      {"floating on", {.floating = true}, {false, true}},
      {"floating on again with another setting",
       {.floating = true, .translucent = true},
       {false, true}},
      {"the home page type", {.homePageType = lorvo_db::HomePageType::small}, {false, true}},
      {"floating off", {.floating = false}, {false, true, false}},
  };
  for (const auto &step : steps) {
    changeSettings(core, step.changes);
    EXPECT_EQ(windowUtils->levels, step.levelsAfter) << step.name;
  }
  // The level is back to normal because the last step turned floating off.
  EXPECT_EQ(window->level(), platform::WindowLevel::normal);
}

TEST_F(AppCoreTest, StoredFloatingSettingsSetTheLevelWhenTheyArrive) {
  lorvo_db::AppSettings stored;
  stored.floating = true;
  // The stored record is seeded under the settings component's key before the build, so it is read
  // while the build runs.
  preferences->seed("lorvo_app_settings_v1.app_settings", stored.toData().dump());
  const auto core = buildWithRecordedLevels();
  ASSERT_TRUE(waitUntil([&] { return window->level() == platform::WindowLevel::floating; }));
  // The defaults first when the stored record is still being read, then the stored flag; never
  // the same level twice in a row.
  const auto &levels = windowUtils->levels;
  // The list is either the stored true alone, or the defaults' false followed by the stored true.
  EXPECT_TRUE(levels == std::vector<bool>{true} || levels == (std::vector<bool>{false, true}))
      << levels.size();
  // A change of another setting leaves the level as it is and adds no entry.
  changeSettings(core, {.translucent = false});
  EXPECT_EQ(levels.back(), true);
  EXPECT_LE(levels.size(), 2u);
}

TEST_F(AppCoreTest, ADroppedCoreNoLongerSetsTheLevel) {
  auto core = buildWithRecordedLevels();
  // The settings component outlives the core, but the listener ended with the core's lifetime.
  const auto settings = core->appSettingsBloc; // a screen may hold it a little longer
  core.reset();
  runTask(settings->updateAppSettingsBuilder(
      [](const lorvo_db::AppSettings &current) { return current.copyWith({.floating = true}); }));
  drainEvents();
  // Only the level set during the build is recorded.
  EXPECT_EQ(windowUtils->levels, std::vector<bool>{false});
}

TEST_F(AppCoreTest, OpensDatabasesAndFileStoresBelowTheLibraryFolderOnly) {
  const auto core = buildApp();
  const auto &storage = *core->storageProviderBloc;
  const auto store = storage.openFileStore(QStringLiteral("recording_file_store"));
  EXPECT_EQ(QString::fromStdString(store->basePath()),
            libraryFolder() + QStringLiteral("/recording_file_store"));

  // These are, in turn, empty, a parent reference, an absolute path, a nested path and a leading
  // dot; each breaks the plain-folder-name rule.
  for (const char *bad : {"", "../outside", "/tmp/elsewhere", "a/b", ".hidden"}) {
    EXPECT_THROW(storage.openFileStore(QString::fromLatin1(bad)), std::invalid_argument) << bad;
  }

  lorvo_db::AppDatabase database(storage.openDatabase(QStringLiteral("app_db_v1")));
  runTask(database.appSessionsDao().insertAppSession({}));
  // The database file is the given name plus ".sqlite", inside the library folder.
  EXPECT_TRUE(QFileInfo::exists(libraryFolder() + QStringLiteral("/app_db_v1.sqlite")));
  EXPECT_EQ(rowCount("app_sessions"), 1);
}

TEST_F(AppCoreTest, AsksForThePermissionsOverTheChannelAtOnce) {
  permissions->inputMonitoring = true;
  permissions->accessibility = false;
  permissions->microphone = true;
  // The host names the reason of the missing grant only.
  permissions->accessibilityReason = "no XTest";
  permissions->inputMonitoringReason = "never shown";
  const auto core = buildApp();
  // The permission component asks on its own once it exists; the test only waits for the result.
  ASSERT_TRUE(waitUntil([&] { return core->permissionBloc->macosResult.value().has_value(); }));
  EXPECT_EQ(core->permissionBloc->macosResult.value(),
            (MacosPermissionResult{.inputMonitoring = true,
                                   .accessibilityTools = false,
                                   .microphoneAccess = true,
                                   .accessibilityReason = "no XTest",
                                   .inputMonitoringReason = ""}));
  EXPECT_TRUE(uncaughtErrors.empty());
}

TEST_F(AppCoreTest, FailsWithoutPreferencesOrWithoutAUsableLibraryFolder) {
  {
    SCOPED_TRACE("no preferences");
    // Removing the preferences platform makes the build throw. It is reinstalled afterwards so the
    // next block runs as usual.
    engine::ServiceRegistry::global().remove<platform::PreferencesPlatform>();
    EXPECT_ANY_THROW(runTask(buildAppCore(appServices())));
    engine::ServiceRegistry::global().install<platform::PreferencesPlatform>(preferences);
  }
  {
    SCOPED_TRACE("a relative library folder");
    auto services = appServices();
    // A relative library folder is expected to fail the build with std::runtime_error.
    services.paths = std::make_shared<platform::FixedPaths>(QStringLiteral("relative/root"));
    EXPECT_THROW(runTask(buildAppCore(services)), std::runtime_error);
  }
}

// The permission questions reach the grant they name over the real channel.
TEST_F(CoresTest, ChannelPermissionQueriesAskTheGrantTheyName) {
  ChannelPermissionQueries queries;
  struct Case {
    const char *name;
    std::function<void(bool)> grant;
    std::function<QCoro::Task<bool>()> ask;
  };
  const std::vector<Case> cases = {
      {"input monitoring", [this](bool on) { permissions->inputMonitoring = on; },
       [&] { return queries.isInputMonitoringEnabled(); }},
      {"accessibility", [this](bool on) { permissions->accessibility = on; },
       [&] { return queries.isAccessibilityTrusted(); }},
      {"microphone", [this](bool on) { permissions->microphone = on; },
       [&] { return queries.isMicrophonePermissionGranted(); }},
  };
  for (const auto &c : cases) {
    for (bool on : {true, false}) {
      for (const auto &other : cases) {
        // The other grants are set to the opposite value, so a query that reads the wrong grant
        // fails the check.
        other.grant(!on); // every other grant says the opposite
      }
      c.grant(on);
      EXPECT_EQ(runTask(c.ask()), on) << c.name;
    }
  }

  permissions->microphone = false;
  // The host grants on request, so one request is expected and the answer is true.
  permissions->grantOnRequest = true;
  EXPECT_TRUE(runTask(queries.requestMicrophoneAccess()));
  EXPECT_EQ(permissions->microphoneRequests, 1);

  runTask(queries.openAccessibilitySettings());
  EXPECT_EQ(permissions->openedPanes,
            std::vector<platform::SettingsPane>{platform::SettingsPane::Accessibility});
}

} // namespace
} // namespace lorvo_app::testing
