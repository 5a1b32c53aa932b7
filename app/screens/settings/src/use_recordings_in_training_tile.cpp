/*
 * Shows a switch for whether the user's recordings may be used for training and saves changes to
 * the backend. The constructor builds the switch from the user bloc's settings subject, showing a
 * progress indicator while no settings are present. A toggle starts updateTrainingConsent in the
 * background inside a toast runner. The coroutine posts the new value, throws if the request fails
 * so the toast runner gets the error, and reloads the user data only while the tile still exists.
 */
#include "screens/settings/use_recordings_in_training_tile.h"

#include "screens/common/screen_parts.h"

#include "blocs/user/user_bloc.h"
#include "runtime/tasks.h"
#include "zorpa_components/tiles.h"
#include "zorpa_components/toast_runner.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace lorvo_app {

QCoro::Task<> UseRecordingsInTrainingTile::updateTrainingConsent(UserBloc &users, bool value,
                                                                 QPointer<QWidget> view) {
  // The request keeps the backend alive; the component itself is reached again only while the
  // view that asked (and so the signed-in core above it) is still there.
  const auto backend = users.backend;
  // Only useRecordingsForTraining is set; every other field of the request body keeps its default.
  lorvo_server::UserV1UpdateUserSettingsPost_RequestBody body;
  body.useRecordingsForTraining = value;
  const auto response = co_await backend->api().userV1UpdateUserSettingsPost(body);
  // A failed response becomes an exception that carries the status code, so a 503 reads "(HTTP
  // 503)". The exception leaves the task and reaches runFutureWithToast.
  if (!response.isSuccessful()) {
    throw std::runtime_error("The settings could not be saved (HTTP " +
                             std::to_string(response.statusCode) + ")");
  }
  // The QPointer turns null once the tile is destroyed, so closing the view after the save skips
  // the refresh and never touches users.
  if (view) {
    co_await users.refreshData();
  }
}

UseRecordingsInTrainingTile::UseRecordingsInTrainingTile(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("useRecordingsInTrainingTile"));
  // The builder and onChanged lambdas capture this reference, and the self checks keep it in use
  // only while the tile exists.
  auto &users = UserBloc::of(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The QPointer lets the callbacks detect that the tile has been destroyed before they touch
  // anything captured.
  QPointer<QWidget> self(this);
  layout->addWidget(new zorpa_utils::DataSubjectBuilder<std::optional<UserSettings>>(
      users.userSettings,
      [&users, self](QWidget *, const std::optional<UserSettings> &settings) -> QWidget * {
        // An empty optional means no settings have arrived yet, so a spinner stands in for the
        // switch.
        if (!settings) {
          return screen_parts::centredProgress();
        }
        zorpa_components::SwitchTileOptions options;
        options.title = QStringLiteral("Automatische Nutzung für Qualitätsverbesserung");
        options.subtitle = QStringLiteral("Anonyme Sprachaufnahmen werden zur Optimierung "
                                          "verwendet. Kann jederzeit deaktiviert werden.");
        options.value = settings->useRecordingsForTraining;
        options.onChanged = [&users, self](bool value) {
          // A change that arrives after the tile is destroyed is ignored, and no request is sent.
          if (!self) {
            return;
          }
          // The 1000 ms value goes straight to the toast runner. The string labels the task for
          // fireAndForget.
          runtime::fireAndForget(
              zorpa_components::ToastRunner::runFutureWithToast<void>(
                  self, updateTrainingConsent(users, value, self), std::chrono::milliseconds(1000)),
              "changing the training consent");
        };
        auto *tile = new zorpa_components::SwitchTile(options);
        tile->setObjectName(QStringLiteral("trainingConsentSwitch"));
        return tile;
      },
      this));
}

} // namespace lorvo_app
