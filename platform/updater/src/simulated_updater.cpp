/*
 * A test double for the updater: each method first yields one event-loop turn, then logs its name
 * in calls_. A method may throw a failure armed for that name before it stores its argument.
 */
#include "platform/updater/simulated_updater.h"

#include "runtime/next_turn.h"

#include <stdexcept>

namespace platform {

// The call is logged even when it throws. An armed failure is removed before it is thrown, so it
// fires only once per name.
void SimulatedUpdater::record(const char *call) {
  calls_.emplace_back(call);
  if (auto found = failures_.find(call); found != failures_.end()) {
    const std::string message = found->second;
    failures_.erase(found);
    throw std::runtime_error(message);
  }
}

// record runs before the assignment, so a failing call leaves feedUrl_ unchanged.
QCoro::Task<> SimulatedUpdater::setFeedUrl(QUrl url) {
  co_await runtime::nextTurn();
  record("setFeedUrl");
  feedUrl_ = std::move(url);
  co_return;
}

QCoro::Task<> SimulatedUpdater::checkForUpdatesInBackground() {
  co_await runtime::nextTurn();
  record("checkForUpdatesInBackground");
  co_return;
}

QCoro::Task<> SimulatedUpdater::checkForUpdates() {
  co_await runtime::nextTurn();
  record("checkForUpdates");
  co_return;
}

QCoro::Task<> SimulatedUpdater::setScheduledCheckInterval(std::chrono::seconds interval) {
  co_await runtime::nextTurn();
  record("setScheduledCheckInterval");
  interval_ = interval;
  co_return;
}

} // namespace platform
