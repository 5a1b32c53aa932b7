#pragma once

#include "platform/package_info/package_info.h"

#include <QCoroTask>
#include <QLabel>
#include <QString>

#include <functional>
#include <memory>

namespace zorpa_components {

// Where the application's version and build number come from: the package-information service
// that the host installs in the engine's service registry.
using PackageInfo = platform::PackageInfo;
using PackageInfoSource = platform::PackageInfoPlatform;

// Shows nothing until the package information arrives, then "Version: <version> (<build>)"
// followed by a line break, aligned to the start.
class AppVersionText : public QLabel {
  Q_OBJECT
public:
  // `source` nullptr: the one in the global service registry. Without any, the text stays empty
  // and the missing service is reported to the uncaught-error handler.
  explicit AppVersionText(std::shared_ptr<PackageInfoSource> source = nullptr,
                          QWidget *parent = nullptr);

  static QString formatVersion(const PackageInfo &info);
  bool isLoaded() const { return loaded_; }

private:
  QCoro::Task<> load(std::shared_ptr<PackageInfoSource> source);
  bool loaded_ = false;
};

} // namespace zorpa_components
