#pragma once

#include "lorvo_db/app_settings.h"

#include "zorpa_components/colors.h"

#include <QLocale>

#include <optional>

namespace lorvo_app {

// The brightness and language a shell shows.
struct ShellLook {
  zorpa_components::Brightness brightness = zorpa_components::Brightness::light;
  QLocale locale;

  bool operator==(const ShellLook &other) const {
    return brightness == other.brightness && locale == other.locale;
  }
};

// Dark for the dark theme, light for the light one, the desktop's brightness for the system
// theme and when there are no settings.
zorpa_components::Brightness
effectiveBrightness(const std::optional<lorvo_db::AppSettings> &settings);

// The chosen language, the desktop's for "system" and when there are no settings.
QLocale effectiveLocale(const std::optional<lorvo_db::AppSettings> &settings);

ShellLook shellLookFor(const std::optional<lorvo_db::AppSettings> &settings);

} // namespace lorvo_app
