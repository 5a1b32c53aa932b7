#pragma once

#include "lorvo_db/recording.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

namespace lorvo_app {

// What the history does with one recording: copy its transcript and delete it.
class RecordingActions {
public:
  // The transcript shown, copied and named: the edited text when there is one, else the
  // generated text.
  static QString transcriptOf(const lorvo_db::Recording &recording);

  // Puts the transcript on the clipboard as plain text and shows the info toast "Aufzeichnung in
  // die Zwischenablage kopiert" for 1 s above `context` (when a toast root is there).
  static void copyToClipboard(QWidget *context, const lorvo_db::Recording &recording);

  // The delete question: the transcript in double quotes and the creation date (dd.MM.yyyy).
  static QString deleteQuestion(const lorvo_db::Recording &recording);

  // Asks the delete question; on confirmation deletes the row, then the file (database and file
  // store of DictationBloc above `context`). True when deleted, false when not confirmed. A
  // failed row delete leaves the file; a failed file delete fails after the row is gone.
  static QCoro::Task<bool> deleteRecording(QWidget *context, lorvo_db::Recording recording);

  static constexpr std::chrono::milliseconds kCopiedToastDuration{1000};
};

} // namespace lorvo_app
