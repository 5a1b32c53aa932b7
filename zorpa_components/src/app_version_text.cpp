#include "zorpa_components/app_version_text.h"

#include "engine/service_registry.h"
#include "zorpa_utils/tasks.h"

#include <QCoreApplication>
#include <QPointer>

namespace zorpa_components {

namespace {
class ApplicationPackageInfo : public PackageInfoSource {
public:
  QCoro::Task<PackageInfo> packageInfo() override {
    co_return PackageInfo{QCoreApplication::applicationVersion(),
                          qApp->property("buildNumber").toString()};
  }
};
} // namespace

AppVersionText::AppVersionText(std::shared_ptr<PackageInfoSource> source, QWidget *parent)
    : QLabel(parent) {
  setObjectName(QStringLiteral("appVersionText"));
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (!source) {
    source = engine::ServiceRegistry::global().find<PackageInfoSource>();
  }
  if (!source) {
    source = std::make_shared<ApplicationPackageInfo>();
  }
  zorpa_utils::fireAndForget(load(std::move(source)), "loading the package information");
}

QString AppVersionText::formatVersion(const PackageInfo &info) {
  return QStringLiteral("Version: %1 (%2)\n").arg(info.version, info.buildNumber);
}

QCoro::Task<> AppVersionText::load(std::shared_ptr<PackageInfoSource> source) {
  QPointer<AppVersionText> self(this);
  const PackageInfo info = co_await source->packageInfo();
  if (!self) {
    co_return;
  }
  setText(formatVersion(info));
  loaded_ = true;
}

} // namespace zorpa_components
