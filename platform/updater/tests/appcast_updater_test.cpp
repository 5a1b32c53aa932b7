// The update service against a feed served on 127.0.0.1.
#include "update_test_support.h"

#include "platform/package_info/simulated_package_info.h"
#include "platform/updater/appcast_updater.h"
#include "runtime/manual_clock.h"

#include "platform/network/streaming_http_peer.h"
#include "testing/event_loop.h"
#include "testing/logged_messages.h"
#include "testing/run_task_within.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;
using update_test::FeedServer;
using update_test::RecordingNotices;

// Each test gets a fresh loopback FeedServer and an updater for installed version 1.4.0, build 14,
// with recorded notices. Members initialise in declaration order, so packageInfo and notices exist
// before updater uses them. SetUp stops a test whose server got no port.
class AppcastUpdaterTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_NE(server.port(), 0); }

  // The running build is version 1.4.0, build 14.
  std::shared_ptr<SimulatedPackageInfo> packageInfo = std::make_shared<SimulatedPackageInfo>(
      PackageInfo{QStringLiteral("1.4.0"), QStringLiteral("14")});
  std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
  AppcastUpdater updater{packageInfo, notices};
  FeedServer server;
};

// One feed scenario: the status and body served, whether the URL points nowhere, the expected
// outcome, and the notices expected from a background and a foreground check.
struct FeedCase {
  const char *what;
  int status;
  QByteArray body;
  bool unreachable;
  UpdateCheckOutcome outcome;
  std::vector<std::string> backgroundNotices;
  std::vector<std::string> foregroundNotices;
};

// Against installed build 14, build 15 is newer, while 14 and 9 are up to date. In the unreachable
// case the status and body are unused because the feed URL points elsewhere.
std::vector<FeedCase> feedCases() {
  using update_test::appcastWith;
  return {
      {"newer",
       200,
       appcastWith("15", "1.5.0"),
       false,
       UpdateCheckOutcome::newerAvailable,
       {"available 1.5.0"},
       {"available 1.5.0"}},
      {"same",
       200,
       appcastWith("14", "1.4.0"),
       false,
       UpdateCheckOutcome::upToDate,
       {},
       {"up to date 1.4.0 (14)"}},
      {"older",
       200,
       appcastWith("9", "0.9.0"),
       false,
       UpdateCheckOutcome::upToDate,
       {},
       {"up to date 1.4.0 (14)"}},
      {"malformed", 200, "<rss><channel><item>", false, UpdateCheckOutcome::failed, {}, {"failed"}},
      {"refused", 503, "down for maintenance", false, UpdateCheckOutcome::failed, {}, {"failed"}},
      {"unreachable", 200, {}, true, UpdateCheckOutcome::failed, {}, {"failed"}},
  };
}

// Each case gets its own updater and notices, so a release offered in one case cannot suppress it
// in the next; only the server is shared and reset per case.
TEST_F(AppcastUpdaterTest, BackgroundCheckShowsOnlyANewerReleaseAndLogsAFailureOnce) {
  for (const FeedCase &c : feedCases()) {
    auto caseNotices = std::make_shared<RecordingNotices>();
    AppcastUpdater checker(packageInfo, caseNotices);
    server.status = c.status;
    server.body = c.body;
    runTask(
        checker.setFeedUrl(c.unreachable ? update_test::unreachableFeedUrl() : server.feedUrl()));
    // Created just before the check, so only lines printed by this check are collected.
    testing_support::LoggedMessages printed;
    runTask(checker.checkForUpdatesInBackground());
    // The background check runs by itself.
    EXPECT_TRUE(checker.isChecking()) << c.what;
    // The background call returns while the check runs; finishedChecks reaching 1 marks its end.
    ASSERT_TRUE(waitUntil([&checker] { return checker.finishedChecks() == 1; })) << c.what;
    EXPECT_EQ(checker.lastOutcome(), c.outcome) << c.what;
    EXPECT_EQ(caseNotices->shown, c.backgroundNotices) << c.what;
    if (c.outcome == UpdateCheckOutcome::failed) {
      ASSERT_EQ(printed.lines().size(), 1u) << c.what;
      // rfind at position 0 checks that the single line starts with the prefix.
      EXPECT_EQ(printed.lines()[0].rfind("Update check failed: ", 0), 0u) << printed.lines()[0];
    } else {
      EXPECT_TRUE(printed.lines().empty()) << c.what;
    }
  }
}

// The foreground check finishes inside runTask, so nothing is awaited. A failure arrives as
// UpdateCheckError while notices still record "failed".
TEST_F(AppcastUpdaterTest, ForegroundCheckAnswersWithItsOwnWindowAndRaisesAFailure) {
  for (const FeedCase &c : feedCases()) {
    auto caseNotices = std::make_shared<RecordingNotices>();
    AppcastUpdater checker(packageInfo, caseNotices);
    server.status = c.status;
    server.body = c.body;
    runTask(
        checker.setFeedUrl(c.unreachable ? update_test::unreachableFeedUrl() : server.feedUrl()));
    testing_support::LoggedMessages printed;
    if (c.outcome == UpdateCheckOutcome::failed) {
      EXPECT_THROW(runTask(checker.checkForUpdates()), UpdateCheckError) << c.what;
    } else {
      runTask(checker.checkForUpdates());
    }
    EXPECT_EQ(checker.lastOutcome(), c.outcome) << c.what;
    EXPECT_EQ(caseNotices->shown, c.foregroundNotices) << c.what;
    // The caller prints the failure; the service itself prints nothing here.
    EXPECT_TRUE(printed.lines().empty()) << c.what;
  }
}

TEST_F(AppcastUpdaterTest, TheOfferCarriesNotesLinkAndBothVersions) {
  server.body = update_test::appcastWith("15", "1.5.0");
  runTask(updater.setFeedUrl(server.feedUrl()));
  runTask(updater.checkForUpdates());
  ASSERT_EQ(notices->offers.size(), 1u);
  const UpdateOffer &offer = notices->offers[0];
  EXPECT_EQ(offer.version, "15");
  EXPECT_EQ(offer.displayVersion, "1.5.0");
  // The installed version is reported as "version (build)", as in "1.4.0 (14)".
  EXPECT_EQ(offer.installedVersion, "1.4.0 (14)");
  EXPECT_EQ(offer.releaseNotes, "<p>Neu in 1.5.0</p>");
  EXPECT_EQ(offer.downloadPage, QUrl("https://downloads.example.org/lorvo"));
}

// Two background checks of build 15 show it once, the foreground check shows it again, and build
// 16 is shown by the next background check. Four requests for four checks show every check fetches
// the feed even when it shows nothing.
TEST_F(AppcastUpdaterTest, BackgroundChecksOfferAReleaseOnceAndTheForegroundAlways) {
  server.body = update_test::appcastWith("15", "1.5.0");
  runTask(updater.setFeedUrl(server.feedUrl()));
  for (int check = 1; check <= 2; ++check) {
    runTask(updater.checkForUpdatesInBackground());
    ASSERT_TRUE(waitUntil([this, check] { return updater.finishedChecks() == check; }));
  }
  EXPECT_EQ(notices->shown, std::vector<std::string>{"available 1.5.0"});
  runTask(updater.checkForUpdates());
  EXPECT_EQ(notices->shown, (std::vector<std::string>{"available 1.5.0", "available 1.5.0"}));
  server.body = update_test::appcastWith("16", "1.6.0");
  runTask(updater.checkForUpdatesInBackground());
  ASSERT_TRUE(waitUntil([this] { return updater.finishedChecks() == 4; }));
  EXPECT_EQ(notices->shown.back(), "available 1.6.0");
  EXPECT_EQ(server.requests, 4);
}

// isAcceptableFeedUrl and setFeedUrl must agree: accepted URLs are stored unchanged, refused ones
// throw invalid_argument. Plain http is allowed only for loopback hosts; "127.0.0.1.example.org"
// is refused, as are ftp, file, relative and empty URLs.
TEST_F(AppcastUpdaterTest, OnlyHttpsFeedsOrHttpOnLoopbackAreAccepted) {
  struct Case {
    const char *url;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"https://downloads.example.org/releases/appcast/appcast-macos.xml", true},
      {"http://127.0.0.1:8787/releases/appcast/appcast-macos.xml", true},
      {"http://localhost:8787/feed.xml", true},
      {"http://[::1]:8787/feed.xml", true},
      {"http://downloads.example.org/feed.xml", false},
      {"http://127.0.0.1.example.org/feed.xml", false},
      {"ftp://downloads.example.org/feed.xml", false},
      {"file:///etc/passwd", false},
      {"/releases/appcast/appcast-macos.xml", false},
      {"", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(isAcceptableFeedUrl(QUrl(c.url)), c.accepted) << c.url;
    if (c.accepted) {
      runTask(updater.setFeedUrl(QUrl(c.url)));
      EXPECT_EQ(updater.feedUrl(), QUrl(c.url));
    } else {
      EXPECT_THROW(runTask(updater.setFeedUrl(QUrl(c.url))), std::invalid_argument) << c.url;
    }
  }
}

// A 302 to plain http on a remote host is refused with a message mentioning the redirect. A valid
// feed padded by kMaxAppcastBytes fails on size. Both failures add a "failed" notice.
TEST_F(AppcastUpdaterTest, ARedirectAwayFromHttpsAndAnOversizedFeedAreRefused) {
  runTask(updater.setFeedUrl(server.feedUrl()));
  server.status = 302;
  server.location = "http://downloads.example.org/appcast.xml";
  try {
    runTask(updater.checkForUpdates());
    FAIL() << "the redirect was followed";
  } catch (const UpdateCheckError &error) {
    EXPECT_NE(std::string(error.what()).find("redirected"), std::string::npos) << error.what();
  }

  server.status = 200;
  server.location.clear();
  server.body = update_test::appcastWith("15", "1.5.0") + QByteArray(kMaxAppcastBytes, ' ');
  try {
    runTask(updater.checkForUpdates());
    FAIL() << "the oversized feed was read";
  } catch (const UpdateCheckError &error) {
    EXPECT_NE(std::string(error.what()).find("larger than 1 MiB"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(notices->shown, (std::vector<std::string>{"failed", "failed"}));
}

// The feed is read as it arrives, so an endless one ends at 1 MiB, an endless head at once at
// 64 KiB (not at the deadline) and a trickling one at the deadline.
TEST(AppcastUpdaterBounds, AnEndlessOrTricklingFeedEndsTheCheckWithItsReason) {
  using Body = test::StreamingHttpPeer::Body;
  // Each peer misbehaves in one way. Only the trickling case gets a short deadline, so the other
  // cases must end on a size bound rather than on time.
  const struct {
    const char *name;
    Body body;
    std::chrono::milliseconds deadline;
    const char *error;
  } cases[] = {
      {"chunked", Body::chunked, 60s, "the update feed is larger than 1 MiB"},
      {"no length", Body::unframed, 60s, "the update feed is larger than 1 MiB"},
      {"trickling", Body::trickling, 300ms, "the update feed did not arrive within 0.3 s"},
      {"endless head", Body::endlessHead, 60s,
       "the head of the update feed's reply is larger than 64 KiB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    test::StreamingHttpPeer peer(c.body);
    AppcastUpdater updater(std::make_shared<SimulatedPackageInfo>(PackageInfo{"1.4.0", "14"}),
                           std::make_shared<RecordingNotices>(), AppcastFeedTimes{30s, c.deadline});
    runTask(updater.setFeedUrl(peer.url()));
    try {
      testing_support::runTaskWithin(updater.checkForUpdates());
      ADD_FAILURE() << "the endless feed was taken";
    } catch (const UpdateCheckError &error) {
      EXPECT_STREQ(error.what(), c.error);
    }
    // The updater must close the connection, having received less than the size bound plus one
    // connection buffer, so reading stopped near the limit instead of draining the stream.
    ASSERT_TRUE(waitUntil([&] { return peer.closedConnections() == 1; }));
    EXPECT_LT(peer.bytesSent(), static_cast<qint64>(kMaxAppcastBytes) +
                                    test::StreamingHttpPeer::kConnectionBufferBytes);
  }
}

// The server answers 302 to every request. A file URL is refused at once, while a redirect back to
// the feed itself repeats until the redirect limit, and each case has its own message.
TEST_F(AppcastUpdaterTest, ARedirectThatIsNotFollowedAndARedirectLoopSayWhatHappened) {
  runTask(updater.setFeedUrl(server.feedUrl()));
  const struct {
    QByteArray location;
    const char *error;
  } cases[] = {
      {"file:///etc/passwd", "the update feed redirected to an address that is not followed"},
      {server.feedUrl().toEncoded(), "the update feed redirected too many times"},
  };
  server.status = 302;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    server.location = c.location;
    try {
      runTask(updater.checkForUpdates());
      ADD_FAILURE() << "the redirect was taken as the feed";
    } catch (const UpdateCheckError &error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

TEST_F(AppcastUpdaterTest, ScheduledChecksRunEveryHourOnTheApplicationClockAndNeverMoreOften) {
  // The manual clock moves only through advance, so timer firing is exact.
  runtime::ScopedManualClock clock;
  server.body = update_test::appcastWith("14", "1.4.0");
  runTask(updater.setFeedUrl(server.feedUrl()));
  // An interval below 3600 s is refused and creates no timer.
  EXPECT_THROW(runTask(updater.setScheduledCheckInterval(3599s)), std::invalid_argument);
  EXPECT_EQ(clock->pendingTimers(), 0u);

  runTask(updater.setScheduledCheckInterval(3600s));
  EXPECT_EQ(clock->pendingTimers(), 1u);
  // One second short of the hour nothing is fetched; the next second starts the first check, and
  // each further 3600 s starts another.
  clock->advance(3599s);
  testing_support::drainEvents();
  EXPECT_EQ(server.requests, 0);
  clock->advance(1s);
  ASSERT_TRUE(waitUntil([this] { return updater.finishedChecks() == 1; }));
  EXPECT_EQ(server.requests, 1);
  clock->advance(3600s);
  ASSERT_TRUE(waitUntil([this] { return updater.finishedChecks() == 2; }));
  EXPECT_EQ(server.requests, 2);

  // A new schedule replaces the old one.
  runTask(updater.setScheduledCheckInterval(7200s));
  EXPECT_EQ(clock->pendingTimers(), 1u);
  clock->advance(3600s);
  testing_support::drainEvents();
  EXPECT_EQ(server.requests, 2);
  EXPECT_TRUE(notices->shown.empty());
}

TEST(AppcastUpdaterLifetime, ADroppedServiceStopsItsScheduleAndIgnoresALateReply) {
  runtime::ScopedManualClock clock;
  FeedServer server;
  server.body = update_test::appcastWith("15", "1.5.0");
  auto notices = std::make_shared<RecordingNotices>();
  auto updater = std::make_unique<AppcastUpdater>(
      std::make_shared<SimulatedPackageInfo>(PackageInfo{"1.4.0", "14"}), notices);
  runTask(updater->setFeedUrl(server.feedUrl()));
  runTask(updater->setScheduledCheckInterval(3600s));
  // Dropped while its request is being answered: the late reply shows nothing and touches
  // nothing.
  server.onRequest = [&updater] { updater.reset(); };
  runTask(updater->checkForUpdatesInBackground());
  ASSERT_TRUE(waitUntil([&server] { return server.requests == 1; }));
  EXPECT_EQ(updater, nullptr);
  EXPECT_EQ(clock->pendingTimers(), 0u);
  // With a 300 ms limit, waitUntil returns false here when nothing is shown in that time.
  EXPECT_FALSE(waitUntil([&notices] { return !notices->shown.empty(); }, 300ms));
}

} // namespace
} // namespace platform
