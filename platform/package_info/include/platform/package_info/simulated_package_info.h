#pragma once

#include "platform/package_info/package_info.h"

namespace platform {

// Answers with the information it was given (default "0.0.0", build "0"); counts the calls.
class SimulatedPackageInfo : public PackageInfoPlatform {
public:
  explicit SimulatedPackageInfo(PackageInfo info = {QStringLiteral("0.0.0"), QStringLiteral("0")})
      : info_(std::move(info)) {}

  QCoro::Task<PackageInfo> packageInfo() override;

  void setInfo(PackageInfo info) { info_ = std::move(info); }
  int calls() const { return calls_; }

private:
  PackageInfo info_;
  int calls_ = 0;
};

} // namespace platform
