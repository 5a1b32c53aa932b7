#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace lorvo_app {

class UserBloc;

// The consent switch "Automatische Nutzung für Qualitätsverbesserung", kept by the backend: a
// change sends the new value, then reloads the user's settings, under a toast that reports the
// outcome for 1 s. The switch shows the value the backend confirms, never a local guess; a
// progress indicator stands in its place until the UserBloc above it has the settings.
class UseRecordingsInTrainingTile : public QWidget {
  Q_OBJECT
public:
  explicit UseRecordingsInTrainingTile(QWidget *parent = nullptr);

  // Sends {"use_recordings_for_training": value}; a status outside 2xx fails. Then refreshes
  // the user's data, while `view` is still shown.
  static QCoro::Task<> updateTrainingConsent(UserBloc &users, bool value, QPointer<QWidget> view);
};

} // namespace lorvo_app
