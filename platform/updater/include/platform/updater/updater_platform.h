#pragma once

#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace platform {

// A check for updates that could not be made (feed unreachable, refused, too large or not an
// appcast). what() says why.
class UpdateCheckError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The software-update service: it reads an appcast feed, compares the newest release with the
// running build and shows the user a notice with the release notes and a link to the download
// page. Nothing is downloaded or run. Called on the main thread; completes there.
class UpdaterPlatform {
public:
  static constexpr std::chrono::seconds kMinimumCheckInterval{3600};

  virtual ~UpdaterPlatform() = default;

  // Sets the feed. Refused (std::invalid_argument) unless it is an absolute https address, or
  // http on a loopback host.
  virtual QCoro::Task<> setFeedUrl(QUrl url) = 0;
  // Starts a quiet check and returns at once: only a newer release is shown; a failure is
  // logged in one line and shows nothing.
  virtual QCoro::Task<> checkForUpdatesInBackground() = 0;
  // Checks now with the service's own windows (newer release, up to date, or failed) and
  // completes when the check is done; a failure also fails the call (UpdateCheckError).
  virtual QCoro::Task<> checkForUpdates() = 0;
  // Repeats the quiet check every `interval`, replacing an earlier schedule. Intervals below
  // kMinimumCheckInterval are refused (std::invalid_argument).
  virtual QCoro::Task<> setScheduledCheckInterval(std::chrono::seconds interval) = 0;
};

} // namespace platform
