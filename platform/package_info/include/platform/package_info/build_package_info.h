#pragma once

#include "platform/package_info/package_info.h"

namespace platform {

// The version and build number this build was made with (the project version and the build
// setting LORVO_BUILD_NUMBER).
class BuildPackageInfo : public PackageInfoPlatform {
public:
  QCoro::Task<PackageInfo> packageInfo() override;

  // The same values, at once.
  static PackageInfo ofThisBuild();
};

} // namespace platform
