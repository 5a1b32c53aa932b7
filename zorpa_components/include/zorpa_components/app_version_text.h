#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QString>

#include <functional>
#include <memory>

namespace zorpa_components {

struct PackageInfo {
  QString version;
  QString buildNumber;
};

// Where the application's version and build number come from. A host installs one in the
// engine's service registry; without one the application's own version is used.
class PackageInfoSource {
public:
  virtual ~PackageInfoSource() = default;
  virtual QCoro::Task<PackageInfo> packageInfo() = 0;
};

// Shows nothing until the package information arrives, then "Version: <version> (<build>)"
// followed by a line break, aligned to the start.
class AppVersionText : public QLabel {
  Q_OBJECT
public:
  // `source` nullptr: the one in the global service registry, else QCoreApplication's version
  // with the build number of the "buildNumber" application property.
  explicit AppVersionText(std::shared_ptr<PackageInfoSource> source = nullptr,
                          QWidget *parent = nullptr);

  static QString formatVersion(const PackageInfo &info);
  bool isLoaded() const { return loaded_; }

private:
  QCoro::Task<> load(std::shared_ptr<PackageInfoSource> source);
  bool loaded_ = false;
};

} // namespace zorpa_components
