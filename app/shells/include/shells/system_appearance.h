#pragma once

#include "zorpa_components/colors.h"

#include <QLocale>
#include <QObject>

#include <functional>
#include <memory>

namespace lorvo_app {

// The desktop's own brightness and language, which the screens follow while the settings say
// "system" (or there are no settings). By default the brightness comes from the appearance
// service of the engine's service registry, or, without one, from the application palette (a
// dark window colour means a dark desktop); the locale is QLocale::system(). Tests fix both.
// Main thread.
class SystemAppearance : public QObject {
  Q_OBJECT
public:
  using BrightnessSource = std::function<zorpa_components::Brightness()>;
  using LocaleSource = std::function<QLocale()>;

  static SystemAppearance &instance();

  zorpa_components::Brightness brightness() const;
  QLocale locale() const;

  // Empty sources restore the defaults. Emits changed().
  void setBrightnessSource(BrightnessSource source);
  void setLocaleSource(LocaleSource source);
  // Tells the screens that the desktop's brightness or language changed.
  void notifyChanged() { emit changed(); }
  // Reports the appearance service's changes as changed() until `owner` ends.
  void followPlatformChanges(const QObject *owner);

signals:
  void changed();

private:
  SystemAppearance() = default;
  BrightnessSource brightness_;
  LocaleSource locale_;
};

} // namespace lorvo_app
