/*
 * A label showing the app's version and build number, fetched asynchronously from a
 * package-information service that is passed in or found in the global service registry. The
 * constructor starts load without waiting for it; formatVersion produces for example "Version:
 * 1.2.0 (42)" followed by a newline.
 */
#include "zorpa_components/app_version_text.h"

#include "engine/service_registry.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include <QPointer>

namespace zorpa_components {

AppVersionText::AppVersionText(std::shared_ptr<PackageInfoSource> source, QWidget *parent)
    : QLabel(parent) {
  setObjectName(QStringLiteral("appVersionText"));
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (!source) {
    source = engine::ServiceRegistry::global().find<PackageInfoSource>();
  }
  // Not awaited: the text stays empty until the package information arrives.
  runtime::fireAndForget(load(std::move(source)), "loading the package information");
}

QString AppVersionText::formatVersion(const PackageInfo &info) {
  return QStringLiteral("Version: %1 (%2)\n").arg(info.version, info.buildNumber);
}

QCoro::Task<> AppVersionText::load(std::shared_ptr<PackageInfoSource> source) {
  if (!source) {
    // Thrown inside the coroutine, so it ends the task rather than the constructor.
    throw zorpa_utils::StateError("no package information service is installed");
  }
  // The QPointer turns null if the widget is destroyed during the await, so the widget is not
  // touched after that.
  QPointer<AppVersionText> self(this);
  const PackageInfo info = co_await source->packageInfo();
  if (!self) {
    co_return;
  }
  setText(formatVersion(info));
  loaded_ = true;
}

} // namespace zorpa_components
