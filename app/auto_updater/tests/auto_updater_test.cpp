/*
 * Tests AutoUpdater's start-up sequence and its menu channel against a SimulatedUpdater, which
 * records each call by name and can be made to fail the next call of a given method. The whole
 * path is also tested against the real appcast service and the development backend's feed. The
 * fixture's engine gives two ends of a message bus: the updater listens on the application end,
 * and callMenu calls the menu channel from the host end. Printed warnings are collected by
 * LoggedMessages while it lives.
 */
#include "auto_updater/auto_updater.h"

#include "dev_backend/dev_backend.h"
#include "engine/engine.h"
#include "platform/package_info/simulated_package_info.h"
#include "platform/updater/appcast_updater.h"
#include "platform/updater/simulated_updater.h"

#include "testing/event_loop.h"
#include "testing/logged_messages.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using testing_support::runTask;
using testing_support::waitUntil;

class AutoUpdaterTest : public ::testing::Test {
protected:
  // Builds a fresh host-side channel for each call and runs the call to the end. A null Value is
  // the handler's success(); with no handler installed, the call throws MissingPluginException.
  engine::Value callMenu(const std::string &method) {
    engine::MethodChannel menu(kAutoUpdaterMenuChannel, engine.hostMessenger());
    return runTask(menu.call(method));
  }

  engine::ServiceRegistry services;
  engine::Engine engine{services};
  std::shared_ptr<platform::SimulatedUpdater> updater =
      std::make_shared<platform::SimulatedUpdater>();
};

TEST_F(AutoUpdaterTest, SetsTheFeedChecksSchedulesHourlyThenServesTheMenu) {
  // The trailing slash in the host checks that the feed URL gets exactly one slash before the
  // path.
  AutoUpdater autoUpdater(updater, engine.appMessenger(), "https://downloads.example.org/");
  testing_support::LoggedMessages printed;
  runTask(autoUpdater.initAutoUpdater());
  EXPECT_EQ(updater->calls(), (std::vector<std::string>{"setFeedUrl", "checkForUpdatesInBackground",
                                                        "setScheduledCheckInterval"}));
  EXPECT_EQ(updater->feedUrl(),
            QUrl("https://downloads.example.org/releases/appcast/appcast-macos.xml"));
  EXPECT_EQ(updater->interval(), std::chrono::seconds(3600));
  EXPECT_TRUE(autoUpdater.isMenuHandlerInstalled());
  EXPECT_TRUE(printed.lines().empty());

  // The manual check runs detached, yet the answer comes only after runManualCheck has awaited
  // checkForUpdates, so the fourth recorded call is already there.
  EXPECT_TRUE(callMenu("checkForUpdates").isNull());
  EXPECT_EQ(updater->calls().back(), "checkForUpdates");
  EXPECT_EQ(std::count(updater->calls().begin(), updater->calls().end(), "checkForUpdates"), 1);

  // Any other method is answered with null and does nothing.
  EXPECT_TRUE(callMenu("checkForUpdatesLater").isNull());
  // Four calls: the three from start-up and the one manual check; the other method added none.
  EXPECT_EQ(updater->calls().size(), 4u);
}

TEST_F(AutoUpdaterTest, AFailingStepPrintsOneLineAndLeavesOutTheLaterSteps) {
  struct Case {
    const char *failing;
    std::vector<std::string> calls;
  };
  // Each case fails one step; the recorded calls stop at the failing step, showing that the later
  // steps were left out.
  const std::vector<Case> cases = {
      {"setFeedUrl", {"setFeedUrl"}},
      {"checkForUpdatesInBackground", {"setFeedUrl", "checkForUpdatesInBackground"}},
      {"setScheduledCheckInterval",
       {"setFeedUrl", "checkForUpdatesInBackground", "setScheduledCheckInterval"}},
  };
  for (const Case &c : cases) {
    auto failing = std::make_shared<platform::SimulatedUpdater>();
    failing->failNext(c.failing, "refused");
    AutoUpdater autoUpdater(failing, engine.appMessenger(), "https://downloads.example.org");
    testing_support::LoggedMessages printed;
    runTask(autoUpdater.initAutoUpdater());
    EXPECT_EQ(failing->calls(), c.calls) << c.failing;
    EXPECT_EQ(printed.lines(),
              std::vector<std::string>{"AutoUpdater initialization failed: refused"})
        << c.failing;
    EXPECT_FALSE(autoUpdater.isMenuHandlerInstalled()) << c.failing;
    // No handler was installed, so the host's call finds nothing listening on the channel.
    EXPECT_THROW(callMenu("checkForUpdates"), engine::MissingPluginException) << c.failing;
  }
}

TEST_F(AutoUpdaterTest, AFailedManualCheckIsPrintedAndStillAnsweredWithNull) {
  AutoUpdater autoUpdater(updater, engine.appMessenger(), "https://downloads.example.org");
  runTask(autoUpdater.initAutoUpdater());
  // The failure is set after start-up so that it hits only the manual check.
  updater->failNext("checkForUpdates", "the update feed cannot be reached");
  testing_support::LoggedMessages printed;
  EXPECT_TRUE(callMenu("checkForUpdates").isNull());
  EXPECT_EQ(printed.lines(), std::vector<std::string>{
                                 "Manual update check failed: the update feed cannot be reached"});
}

TEST_F(AutoUpdaterTest, WithoutAnUpdateServiceStartUpGoesOnAfterOneLine) {
  // The constructor gets nullptr, so with the registry cleared, initialise's lookup finds no
  // service.
  engine::ServiceRegistry::global().remove<platform::UpdaterPlatform>();
  AutoUpdater autoUpdater(nullptr, engine.appMessenger(), "https://downloads.example.org");
  testing_support::LoggedMessages printed;
  runTask(autoUpdater.initAutoUpdater());
  EXPECT_EQ(printed.lines(),
            std::vector<std::string>{
                "AutoUpdater initialization failed: no update service is installed"});
  EXPECT_FALSE(autoUpdater.isMenuHandlerInstalled());
}

TEST_F(AutoUpdaterTest, StartUpTakesTheServiceAndTheBusFromTheRegistry) {
  auto &global = engine::ServiceRegistry::global();
  global.remove<engine::BinaryMessenger>();
  {
    testing_support::LoggedMessages printed;
    EXPECT_EQ(runTask(initAutoUpdater()), nullptr);
    EXPECT_EQ(
        printed.lines(),
        std::vector<std::string>{"AutoUpdater initialization failed: no message bus is installed"});
  }
  // The no-op deleter lets the registry share the fixture's application messenger without owning
  // it.
  global.install<engine::BinaryMessenger>(std::shared_ptr<engine::BinaryMessenger>(
      &engine.appMessenger(), [](engine::BinaryMessenger *) {}));
  global.install<platform::UpdaterPlatform>(updater);
  std::unique_ptr<AutoUpdater> started = runTask(initAutoUpdater());
  ASSERT_NE(started, nullptr);
  EXPECT_TRUE(started->isMenuHandlerInstalled());
  // With no host given, the start-up function uses defaultUpdateHost for the feed.
  EXPECT_EQ(updater->feedUrl(), updateFeedUrl(defaultUpdateHost()));
  EXPECT_TRUE(callMenu("checkForUpdates").isNull());
  EXPECT_EQ(updater->calls().back(), "checkForUpdates");
  // Dropping it removes the menu handler.
  started.reset();
  EXPECT_THROW(callMenu("checkForUpdates"), engine::MissingPluginException);
  // Clears the global registry so that later tests start without these services.
  global.remove<platform::UpdaterPlatform>();
  global.remove<engine::BinaryMessenger>();
}

TEST(UpdateFeedAddress, IsTheFeedPathOnTheDownloadHost) {
  EXPECT_EQ(updateFeedUrl("https://downloads.example.org"),
            QUrl("https://downloads.example.org/releases/appcast/appcast-macos.xml"));
  // Several trailing slashes collapse to one; http is accepted here because building the address
  // checks no scheme.
  EXPECT_EQ(updateFeedUrl("http://127.0.0.1:8787//"),
            QUrl("http://127.0.0.1:8787/releases/appcast/appcast-macos.xml"));
  qputenv("LORVO_UPDATE_HOST", "https://updates.example.net");
  EXPECT_EQ(defaultUpdateHost(), "https://updates.example.net");
  // Once the variable is unset, the host falls back to the build setting.
  qunsetenv("LORVO_UPDATE_HOST");
  EXPECT_EQ(defaultUpdateHost(), LORVO_DEFAULT_UPDATE_HOST);
}

// The whole path: the real update service against the development backend's feed.
class RecordingNotices : public platform::UpdateNotices {
public:
  // Records what each notice would show, so the test can check that only a newer release is
  // offered.
  void showUpdateAvailable(const platform::UpdateOffer &offer) override {
    shown.push_back("available " + offer.displayVersion.toStdString());
  }
  void showUpToDate(const QString &) override { shown.push_back("up to date"); }
  void showCheckFailed(const QString &) override { shown.push_back("failed"); }
  std::vector<std::string> shown;
};

TEST_F(AutoUpdaterTest, TheDevelopmentBackendFeedOffersANewerReleaseOnce) {
  dev_backend::DevBackend backend;
  ASSERT_TRUE(backend.start());
  auto notices = std::make_shared<RecordingNotices>();
  auto service = std::make_shared<platform::AppcastUpdater>(
      std::make_shared<platform::SimulatedPackageInfo>(platform::PackageInfo{"1.4.0", "14"}),
      notices);

  // The default release is older than any build: start-up shows nothing.
  AutoUpdater quiet(service, engine.appMessenger(), QString::fromStdString(backend.baseUrl()));
  runTask(quiet.initAutoUpdater());
  // The background check may finish after initAutoUpdater returns, so the test waits for the
  // service's count of finished checks.
  ASSERT_TRUE(waitUntil([&service] { return service->finishedChecks() == 1; }));
  EXPECT_EQ(service->lastOutcome(), platform::UpdateCheckOutcome::upToDate);
  EXPECT_TRUE(notices->shown.empty());

  // A release with build 15 over the installed build 14 makes the manual check offer 1.5.0.
  backend.setAppcastRelease({"15", "1.5.0", "Schneller.", "https://downloads.example.org/lorvo"});
  EXPECT_TRUE(callMenu("checkForUpdates").isNull());
  EXPECT_EQ(notices->shown, std::vector<std::string>{"available 1.5.0"});
  // Two feed requests: the background check at start-up and the manual check.
  EXPECT_EQ(backend.requestsTo(dev_backend::paths::kAppcast).size(), 2u);
}

TEST_F(AutoUpdaterTest, AFeedHostThatIsNotHttpsIsRefusedAtStartUp) {
  auto service = std::make_shared<platform::AppcastUpdater>(
      std::make_shared<platform::SimulatedPackageInfo>(), std::make_shared<RecordingNotices>());
  // An http host that is not loopback is refused by the service when the feed is set, so the
  // background check never runs.
  AutoUpdater autoUpdater(service, engine.appMessenger(), "http://downloads.example.org");
  testing_support::LoggedMessages printed;
  runTask(autoUpdater.initAutoUpdater());
  ASSERT_EQ(printed.lines().size(), 1u);
  // Only the start of the line is compared (rfind from position 0), since the service's message
  // may go on past it.
  EXPECT_EQ(
      printed.lines()[0].rfind("AutoUpdater initialization failed: the update feed must be an "
                               "https address",
                               0),
      0u)
      << printed.lines()[0];
  EXPECT_FALSE(autoUpdater.isMenuHandlerInstalled());
  EXPECT_EQ(service->finishedChecks(), 0);
}

} // namespace
} // namespace lorvo_app
