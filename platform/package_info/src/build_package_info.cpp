/*
 * Supplies the version and build number compiled into this build, either at once or as an awaited
 * task.
 */
#include "platform/package_info/build_package_info.h"

#include "runtime/next_turn.h"

namespace platform {

PackageInfo BuildPackageInfo::ofThisBuild() {
  return PackageInfo{QStringLiteral(LORVO_VERSION), QStringLiteral(LORVO_BUILD_NUMBER)};
}

QCoro::Task<PackageInfo> BuildPackageInfo::packageInfo() {
  // Awaits nextTurn before answering, as the simulated platform does.
  co_await runtime::nextTurn();
  PackageInfo info = ofThisBuild();
  co_return info;
}

} // namespace platform
