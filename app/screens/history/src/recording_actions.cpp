/*
 * Copying and deleting one recording for the history. The shown transcript is the edited text when
 * present, else the generated one. Copy writes to the pasteboard and confirms with a toast only
 * after that succeeded. Delete asks a confirm modal, then removes the database row and after it
 * the stored file.
 */
#include "screens/history/recording_actions.h"

#include "blocs/dictation/dictation_bloc.h"

#include "zorpa_components/date_format.h"
#include "zorpa_components/toast.h"
#include "zorpa_modals/confirm_modal.h"

#include "platform/pasteboard/copy_text.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace lorvo_app {

namespace {
Q_LOGGING_CATEGORY(lcHistory, "lorvo.screens.history")
}

QString RecordingActions::transcriptOf(const lorvo_db::Recording &recording) {
  // Any edited value present wins, even an empty one.
  return recording.editedText.value_or(recording.generatedText);
}

void RecordingActions::copyToClipboard(QWidget *context, const lorvo_db::Recording &recording) {
  // The pasteboard call may throw; the toast below is reached only when it did not.
  try {
    platform::copyTextToPasteboard(transcriptOf(recording).toStdString());
  } catch (const std::exception &error) {
    // Nothing was copied, so nothing is confirmed.
    qCWarning(lcHistory) << "could not copy the transcript:" << error.what();
    return;
  }
  // Without a context or toast root the copy still stands; only the confirmation is skipped.
  if (context == nullptr || zorpa_components::ToastRoot::of(context) == nullptr) {
    qCInfo(lcHistory) << "copied a transcript; no toast root to confirm it";
    return;
  }
  zorpa_components::ToastBuilder::showAutoCloseToast(
      context, QStringLiteral("Aufzeichnung in die Zwischenablage kopiert"),
      {.type = zorpa_components::ToastType::info, .autoCloseDuration = kCopiedToastDuration});
}

QString RecordingActions::deleteQuestion(const lorvo_db::Recording &recording) {
  return QStringLiteral("Bist du sicher, dass du diese Aufzeichnung mit dem Transkript: ") +
         QLatin1Char('"') + transcriptOf(recording) + QLatin1Char('"') + QStringLiteral(" vom ") +
         zorpa_components::buildDateTimeText(recording.createdAt, QStringLiteral("dd.MM.yyyy")) +
         QStringLiteral(" löschen möchtest?");
}

// The recording is taken by value, so the coroutine frame owns its copy while it waits on the
// modal and the deletes.
QCoro::Task<bool> RecordingActions::deleteRecording(QWidget *context,
                                                    lorvo_db::Recording recording) {
  // Looked up before the first co_await, while context is certain to be alive.
  DictationBloc &dictation = DictationBloc::of(context);
  // Held here: the page (and the context) may be gone by the time the user answers.
  std::shared_ptr<lorvo_db::AppDatabase> database = dictation.database();
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore = dictation.fileStore();
  const zorpa_modals::ConfirmModal question{deleteQuestion(recording),
                                            zorpa_modals::ConfirmAction::deleteAction(context),
                                            zorpa_modals::ModalType::dialog};
  QCoro::Task<bool> asking = question.open(context);
  const bool confirmed = co_await std::move(asking);
  if (!confirmed) {
    co_return false;
  }
  // The delete needs only the id, so the companion carries nothing else.
  lorvo_db::RecordingsTableCompanion row;
  row.id = recording.id;
  QCoro::Task<> deletingRow = database->recordingsDao().deleteRecording(row);
  co_await std::move(deletingRow);
  // The file reference comes from the coroutine's own copy, so it is still there after the row is
  // gone.
  QCoro::Task<> deletingFile =
      fileStore->deleteRecording(lorvo_db::RecordingExtension::fileReference(recording));
  co_await std::move(deletingFile);
  co_return true;
}

} // namespace lorvo_app
