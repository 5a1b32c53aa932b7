/*
 * Resolves the brightness and locale the shells use. A fixed theme mode wins, while `system` mode
 * or missing settings fall back to the system appearance. The locale is the stored choice resolved
 * against the system locale.
 */
#include "shells/shell_look.h"

#include "shells/system_appearance.h"

namespace lorvo_app {

using zorpa_components::Brightness;

Brightness effectiveBrightness(const std::optional<lorvo_db::AppSettings> &settings) {
  if (settings) {
    switch (settings->themeMode) {
    case lorvo_db::AppThemeMode::dark:
      return Brightness::dark;
    case lorvo_db::AppThemeMode::light:
      return Brightness::light;
    case lorvo_db::AppThemeMode::system:
      break;
    }
  }
  return SystemAppearance::instance().brightness();
}

QLocale effectiveLocale(const std::optional<lorvo_db::AppSettings> &settings) {
  const QLocale system = SystemAppearance::instance().locale();
  return settings ? lorvo_db::toLocale(settings->locale, system) : system;
}

ShellLook shellLookFor(const std::optional<lorvo_db::AppSettings> &settings) {
  return {effectiveBrightness(settings), effectiveLocale(settings)};
}

} // namespace lorvo_app
