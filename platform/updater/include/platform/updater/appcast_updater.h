#pragma once

#include "platform/package_info/package_info.h"
#include "platform/updater/appcast.h"
#include "platform/updater/update_notices.h"
#include "platform/updater/updater_platform.h"

#include "runtime/clock.h"
#include "runtime/lifetime.h"

#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

// Whether `url` may serve the feed: absolute https, or http on a loopback host.
bool isAcceptableFeedUrl(const QUrl &url);

// How long a fetch of the feed may take.
struct AppcastFeedTimes {
  // A fetch fails when no byte moves for this long...
  std::chrono::milliseconds idle{std::chrono::seconds(30)};
  // ...or when the whole feed has not arrived this long after it was asked for (1 MiB at most:
  // a minute is ample even on a slow line).
  std::chrono::milliseconds deadline{std::chrono::seconds(60)};
};

// How a finished check ended.
enum class UpdateCheckOutcome { newerAvailable, upToDate, failed };

// The update service of the Linux build: fetches the appcast over HTTPS (http only on loopback
// hosts; redirects only to such addresses; a head of at most 64 KiB and at most kMaxAppcastBytes
// of body, read as they arrive, through the network layer (sendFollowingRedirects); ended by
// AppcastFeedTimes), takes its newest release and compares its version with the running
// build's number. A newer release is shown with its notes and a link to its download page; the
// link opens in the browser, nothing is downloaded or run. Scheduled checks run on the application
// clock (runtime::Clock). A background check never opens a second notice for a release it has
// already offered in this run, and is skipped while another check runs.
class AppcastUpdater : public UpdaterPlatform {
public:
  AppcastUpdater(std::shared_ptr<PackageInfoPlatform> packageInfo,
                 std::shared_ptr<UpdateNotices> notices, AppcastFeedTimes times = {});
  ~AppcastUpdater() override;

  QCoro::Task<> setFeedUrl(QUrl url) override;
  QCoro::Task<> checkForUpdatesInBackground() override;
  QCoro::Task<> checkForUpdates() override;
  QCoro::Task<> setScheduledCheckInterval(std::chrono::seconds interval) override;

  const QUrl &feedUrl() const { return feedUrl_; }
  // Checks finished so far (background and foreground) and the outcome of the last one.
  int finishedChecks() const { return finishedChecks_; }
  std::optional<UpdateCheckOutcome> lastOutcome() const { return lastOutcome_; }
  bool isChecking() const { return checking_; }

private:
  struct Result {
    UpdateCheckOutcome outcome;
    std::optional<UpdateOffer> offer;
    QString installed;
  };
  // Fetches, parses and compares; throws UpdateCheckError.
  QCoro::Task<Result> check();
  static QCoro::Task<QByteArray> fetchFeed(QUrl url, AppcastFeedTimes times);
  QCoro::Task<> backgroundCheck();
  void finish(UpdateCheckOutcome outcome);

  std::shared_ptr<PackageInfoPlatform> packageInfo_;
  std::shared_ptr<UpdateNotices> notices_;
  AppcastFeedTimes times_;
  QUrl feedUrl_;
  runtime::TimerHandle schedule_;
  std::optional<QString> offeredInBackground_;
  bool checking_ = false;
  int finishedChecks_ = 0;
  std::optional<UpdateCheckOutcome> lastOutcome_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  runtime::Lifetime lifetime_;
};

} // namespace platform
