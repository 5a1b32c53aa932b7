#include "platform/package_info/simulated_package_info.h"

#include "engine/async.h"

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

QCoro::Task<PackageInfo> SimulatedPackageInfo::packageInfo() {
  co_await nextTurn();
  ++calls_;
  PackageInfo info = info_;
  co_return info;
}

} // namespace platform
