#include "platform/updater/simulated_updater.h"

#include "engine/async.h"

#include <stdexcept>

namespace platform {

namespace {

// Answers reach the caller on a later turn of the event loop, never inside the call.
QCoro::Task<> nextTurn() {
  engine::OneShotResult<void> turn;
  engine::postToMainThread([turn] { turn.complete(); });
  QCoro::Task<> waiting = turn.wait();
  co_await std::move(waiting);
}

} // namespace

void SimulatedUpdater::record(const char *call) {
  calls_.emplace_back(call);
  if (auto found = failures_.find(call); found != failures_.end()) {
    const std::string message = found->second;
    failures_.erase(found);
    throw std::runtime_error(message);
  }
}

QCoro::Task<> SimulatedUpdater::setFeedUrl(QUrl url) {
  co_await nextTurn();
  record("setFeedUrl");
  feedUrl_ = std::move(url);
  co_return;
}

QCoro::Task<> SimulatedUpdater::checkForUpdatesInBackground() {
  co_await nextTurn();
  record("checkForUpdatesInBackground");
  co_return;
}

QCoro::Task<> SimulatedUpdater::checkForUpdates() {
  co_await nextTurn();
  record("checkForUpdates");
  co_return;
}

QCoro::Task<> SimulatedUpdater::setScheduledCheckInterval(std::chrono::seconds interval) {
  co_await nextTurn();
  record("setScheduledCheckInterval");
  interval_ = interval;
  co_return;
}

} // namespace platform
