#pragma once

#include "platform/updater/updater_platform.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Records the calls in order ("setFeedUrl", "checkForUpdatesInBackground", "checkForUpdates",
// "setScheduledCheckInterval") with the feed and the interval. `failNext(call, message)` makes
// the next call of that name fail with std::runtime_error(message). Checks nothing.
class SimulatedUpdater : public UpdaterPlatform {
public:
  QCoro::Task<> setFeedUrl(QUrl url) override;
  QCoro::Task<> checkForUpdatesInBackground() override;
  QCoro::Task<> checkForUpdates() override;
  QCoro::Task<> setScheduledCheckInterval(std::chrono::seconds interval) override;

  void failNext(std::string call, std::string message) {
    failures_[std::move(call)] = std::move(message);
  }
  const std::vector<std::string> &calls() const { return calls_; }
  const QUrl &feedUrl() const { return feedUrl_; }
  std::optional<std::chrono::seconds> interval() const { return interval_; }

private:
  void record(const char *call);

  std::vector<std::string> calls_;
  std::map<std::string, std::string> failures_;
  QUrl feedUrl_;
  std::optional<std::chrono::seconds> interval_;
};

} // namespace platform
