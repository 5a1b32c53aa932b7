/*
 * Answers each request with the info it holds after awaiting nextTurn, counting the calls.
 */
#include "platform/package_info/simulated_package_info.h"

#include "runtime/next_turn.h"

namespace platform {

QCoro::Task<PackageInfo> SimulatedPackageInfo::packageInfo() {
  co_await runtime::nextTurn();
  // Counted only once the wait resumes, so a pending request is not yet counted.
  ++calls_;
  PackageInfo info = info_;
  co_return info;
}

} // namespace platform
