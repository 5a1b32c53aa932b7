#pragma once

#include "lorvo_db/app_settings.h"
#include "lorvo_db/app_settings_bloc.h"

class QWidget;

namespace lorvo_app {

// Writes one change of the settings through the AppSettingsBloc above `context`, without
// waiting: the component applies it to its current record (nothing while there is none),
// publishes and stores it; a failed write goes to the uncaught-error handler.
void changeAppSettings(const QWidget *context, lorvo_db::AppSettings::Changes changes);
// The same on `settings` itself (the component lives for the whole run, so a modal that
// completes after its tile was rebuilt can still write).
void changeAppSettings(lorvo_db::AppSettingsBloc &settings, lorvo_db::AppSettings::Changes changes);

} // namespace lorvo_app
