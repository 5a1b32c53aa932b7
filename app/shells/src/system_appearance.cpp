/*
 * A process-wide source of the system's brightness and locale. Each value comes from a source that
 * can be set, and setting one emits `changed`. Without a set source, brightness comes from the
 * platform appearance service in the global registry, or else from the Qt palette.
 */
#include "shells/system_appearance.h"

#include "platform/appearance/system_appearance.h"

#include "engine/service_registry.h"
#include "engine/stream.h"

#include <QGuiApplication>
#include <QPalette>

namespace lorvo_app {

using zorpa_components::Brightness;

SystemAppearance &SystemAppearance::instance() {
  // Made once and never deleted, so it outlives every widget that reads it.
  static SystemAppearance *appearance = new SystemAppearance;
  return *appearance;
}

Brightness SystemAppearance::brightness() const {
  if (brightness_) {
    return brightness_();
  }
  if (auto service = engine::ServiceRegistry::global().find<platform::SystemAppearancePlatform>()) {
    return service->brightness() == platform::SystemBrightness::dark ? Brightness::dark
                                                                     : Brightness::light;
  }
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // For example, a window colour with lightness 40 counts as dark, and one with 240 counts as
  // light.
  return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

QLocale SystemAppearance::locale() const {
  return locale_ ? locale_() : QLocale::system();
}

void SystemAppearance::followPlatformChanges(const QObject *owner) {
  auto service = engine::ServiceRegistry::global().find<platform::SystemAppearancePlatform>();
  if (!service) {
    return;
  }
  // The listen ends with `owner`; the service, and so its stream, stays alive until then.
  service->brightnessChanges().listen(
      owner, [this](const platform::SystemBrightness &) { notifyChanged(); });
  // The empty slot captures the service and so holds a reference to it until `owner` is destroyed.
  connect(owner, &QObject::destroyed, [service] {});
}

void SystemAppearance::setBrightnessSource(BrightnessSource source) {
  brightness_ = std::move(source);
  emit changed();
}

void SystemAppearance::setLocaleSource(LocaleSource source) {
  locale_ = std::move(source);
  emit changed();
}

} // namespace lorvo_app
