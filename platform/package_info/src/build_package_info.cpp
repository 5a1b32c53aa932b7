#include "platform/package_info/build_package_info.h"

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

PackageInfo BuildPackageInfo::ofThisBuild() {
  return PackageInfo{QStringLiteral(LORVO_VERSION), QStringLiteral(LORVO_BUILD_NUMBER)};
}

QCoro::Task<PackageInfo> BuildPackageInfo::packageInfo() {
  co_await nextTurn();
  PackageInfo info = ofThisBuild();
  co_return info;
}

} // namespace platform
