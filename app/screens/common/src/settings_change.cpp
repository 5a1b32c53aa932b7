/*
 * Applies a partial change to the app settings: both overloads pass the Changes to the settings
 * bloc's update builder, which applies them to a copy of the current settings, and the update runs
 * without being awaited.
 */
#include "screens/common/settings_change.h"

#include "lorvo_db/app_settings_bloc.h"
#include "runtime/tasks.h"

namespace lorvo_app {

void changeAppSettings(const QWidget *context, lorvo_db::AppSettings::Changes changes) {
  changeAppSettings(lorvo_db::AppSettingsBloc::of(context), std::move(changes));
}

void changeAppSettings(lorvo_db::AppSettingsBloc &settings,
                       lorvo_db::AppSettings::Changes changes) {
  runtime::fireAndForget(
      settings.updateAppSettingsBuilder(
          [changes](const lorvo_db::AppSettings &current) { return current.copyWith(changes); }),
      "changing the settings");
}

} // namespace lorvo_app
