#pragma once

#include <QCoroTask>
#include <QString>

namespace platform {

// The program's version ("0.1.0") and build number ("1").
struct PackageInfo {
  QString version;
  QString buildNumber;

  bool operator==(const PackageInfo &) const = default;
};

// Where the program's version and build number come from. Called on the main thread; the
// answer arrives there.
class PackageInfoPlatform {
public:
  virtual ~PackageInfoPlatform() = default;
  virtual QCoro::Task<PackageInfo> packageInfo() = 0;
};

} // namespace platform
