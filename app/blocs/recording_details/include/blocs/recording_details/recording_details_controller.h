#pragma once

#include "blocs/recording_details/recording_details_seams.h"

#include "lorvo_db/recording.h"
#include "platform/file_dialog/file_dialog_platform.h"

#include "runtime/clock.h"
#include "runtime/lifetime.h"
#include "zorpa_utils/data_subject.h"

#include <QTextDocument>

#include <chrono>
#include <memory>
#include <optional>

namespace lorvo_app {

// What a details controller needs besides the recording's id.
struct RecordingDetailsServices {
  std::shared_ptr<lorvo_db::AppDatabase> database;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backend;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore;
  // nullptr: the file dialog service of the engine's service registry, looked up when saving.
  std::shared_ptr<platform::FileDialogPlatform> fileDialog;
  // Empty: no player is made.
  RecordingAudioPlayerFactory makePlayer;
  // Empty: no training modal is made.
  SubmitForTrainingModalFactory makeTrainingModal;
};

// The one recording that the details page shows: the stored row kept up to date from the
// database, the editable transcript (saved 250 ms after the last edit), the audio player on the
// recording's file and the training-submission modal. Main thread.
class RecordingDetailsController : public std::enable_shared_from_this<RecordingDetailsController> {
public:
  static constexpr std::chrono::milliseconds kSaveDelay{250};

  // Reads the row (fails with "Recording not found" when there is none), makes the controller
  // and starts its initialisation without waiting for it.
  static QCoro::Task<std::shared_ptr<RecordingDetailsController>>
  create(RecordingDetailsServices services, lorvo_db::RecordingId id);

  RecordingDetailsController(RecordingDetailsServices services, lorvo_db::Recording row);
  ~RecordingDetailsController();
  RecordingDetailsController(const RecordingDetailsController &) = delete;
  RecordingDetailsController &operator=(const RecordingDetailsController &) = delete;

  // Schedules the save of `text`, replacing a save that is still pending.
  void onTextChanged(QString text);
  // Reads the file and offers it to the save dialog as "lorvo-recording-<date>-<id>" with the
  // extension and MIME type of its file type. The dialog is not waited for (its failures go to
  // the uncaught-error handler); a failed read reaches the caller.
  QCoro::Task<> saveFile();
  // Releases the transcript, the player, the holders and the watch of the row. An edit whose
  // save is still pending is saved now, not dropped.
  void close();
  bool isClosed() const { return closed_; }

  // The save dialog's offer for `row` and its bytes.
  static platform::FileSaveOffer saveOfferFor(const lorvo_db::Recording &row, QByteArray bytes);
  // "audio/wav", "audio/aac" or "audio/flac".
  static QString mimeTypeOf(lorvo_db::RecordingFileType type);

  const lorvo_db::RecordingId id;
  // The transcript being edited: the edited text, or the generated one when there is none.
  // Null after close.
  QTextDocument *transcript() const { return transcript_.get(); }
  zorpa_utils::DataSubject<lorvo_db::Recording> recording;
  zorpa_utils::DataSubject<std::shared_ptr<RecordingAudioPlayer>> player{nullptr};
  const std::shared_ptr<SubmitForTrainingModal> &trainingModal() const { return trainingModal_; }
  bool hasPendingSave() const { return pendingText_.has_value(); }

private:
  QCoro::Task<> initialise();
  void saveNow();
  static QCoro::Task<> saveText(std::shared_ptr<lorvo_db::AppDatabase> database,
                                lorvo_db::RecordingId id, QString text);

  RecordingDetailsServices services_;
  std::unique_ptr<QTextDocument> transcript_;
  std::shared_ptr<SubmitForTrainingModal> trainingModal_;
  runtime::Subscription rowSubscription_;
  runtime::TimerHandle saveTimer_;
  std::optional<QString> pendingText_;
  bool closed_ = false;
  // Ends the watch and the save timer with the controller.
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
