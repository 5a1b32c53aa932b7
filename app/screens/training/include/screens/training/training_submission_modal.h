#pragma once

#include "blocs/recording_details/recording_details_seams.h"

#include "lorvo_db/app_database.h"
#include "lorvo_db/recording_file_store.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"
#include "zorpa_utils/data_subject.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace lorvo_app {

// Where a training submission stands. Compared by position.
enum class SubmitForTrainingModalState { initial, loading, success, error };
// How the user rates the transcript; nothing offers a rating yet.
enum class SubmitForTrainingRating { none };

// "SubmitForTrainingModalState.loading", "SubmitForTrainingRating.none".
std::string_view toString(SubmitForTrainingModalState state);
std::string_view toString(SubmitForTrainingRating rating);

// The release of one recording for the training of the transcription models: the form with its
// single "Absenden" button, a spinner while the upload runs, a success text, or the error with a
// retry. Submitting uploads the audio with the generated and the edited text and marks the row
// submitted with the training id the server returns. The details component makes one per opened
// recording and owns it; it refers to the database, file store and backend component of the
// signed-in core. Main thread.
class TrainingSubmissionModal : public SubmitForTrainingModal,
                                public std::enable_shared_from_this<TrainingSubmissionModal> {
public:
  TrainingSubmissionModal(std::shared_ptr<lorvo_db::AppDatabase> database,
                          std::shared_ptr<lorvo_server::LorvoBackendBloc> backend,
                          std::shared_ptr<lorvo_db::RecordingFileStore> fileStore,
                          lorvo_db::RecordingId id);

  // The factory the details component makes its modals with.
  static SubmitForTrainingModalFactory factory();

  // The form, rebuilt with the state. `onDone` is what the done button of the success view does;
  // without one it closes the current route of the nearest navigator, but never its first page.
  // Toasts of later submissions show above the form built last.
  QWidget *buildBody(QWidget *parent, std::function<void()> onDone = {});

  // Uploads the recording (see the class comment). Never fails to its caller: a missing row or
  // file shows a toast that stays and the error view; any other failure the error view with its
  // text. A call while one runs is ignored.
  QCoro::Task<> submitForTraining();

  const lorvo_db::RecordingId &id() const { return id_; }

  zorpa_utils::DataSubject<SubmitForTrainingModalState> state{SubmitForTrainingModalState::initial};
  zorpa_utils::DataSubject<SubmitForTrainingRating> rating{SubmitForTrainingRating::none};
  zorpa_utils::DataSubject<std::optional<QString>> errorText{std::nullopt};

  // The extension and MIME type sent for a file type.
  static std::string fileExtensionOf(lorvo_db::RecordingFileType type);
  static std::string mimeTypeOf(lorvo_db::RecordingFileType type);

private:
  void showStayingToast(const QString &title);
  void fail(const QString &text);

  std::shared_ptr<lorvo_db::AppDatabase> database_;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore_;
  lorvo_db::RecordingId id_;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backend_;
  QPointer<QWidget> body_;
};

} // namespace lorvo_app
