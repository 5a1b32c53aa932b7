#include "shells/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace lorvo_app {

using zorpa_components::Brightness;

SystemAppearance &SystemAppearance::instance() {
  static SystemAppearance *appearance = new SystemAppearance;
  return *appearance;
}

Brightness SystemAppearance::brightness() const {
  if (brightness_) {
    return brightness_();
  }
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

QLocale SystemAppearance::locale() const {
  return locale_ ? locale_() : QLocale::system();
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
