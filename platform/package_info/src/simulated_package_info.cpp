#include "platform/package_info/simulated_package_info.h"

namespace platform {

QCoro::Task<PackageInfo> SimulatedPackageInfo::packageInfo() {
  ++calls_;
  PackageInfo info = info_;
  co_return info;
}

} // namespace platform
