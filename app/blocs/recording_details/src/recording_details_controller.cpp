/*
 * Drives one opened recording's details page. It exposes the row as the database streams it, a
 * plain-text transcript whose edits are debounced into the edited text, an optional audio player
 * and training modal, and a file export through a save dialog. create reads the row and then fires
 * initialise, which subscribes to the row and prepares the player. close ends everything once: it
 * writes any pending edit, disposes the player and closes the holders.
 */
#include "blocs/recording_details/recording_details_controller.h"

#include "engine/service_registry.h"
#include "lorvo_db/recordings_table_companion.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include <QPlainTextDocumentLayout>

#include <stdexcept>

namespace lorvo_app {

namespace {

// The dialog's answer is awaited and dropped. The caller runs this detached, so the export call
// never waits for the user.
QCoro::Task<> offerToDialog(std::shared_ptr<platform::FileDialogPlatform> dialog,
                            platform::FileSaveOffer offer) {
  QCoro::Task<std::optional<QString>> saving = dialog->saveFile(std::move(offer));
  co_await std::move(saving);
}

} // namespace

QString RecordingDetailsController::mimeTypeOf(lorvo_db::RecordingFileType type) {
  return lorvo_db::mimeType(type);
}

// The name takes the ISO date part of createdAt. For example, 2025-03-07 09:30 gives
// "2025-03-07T09:30:00", left(10) gives "2025-03-07", and the name becomes
// "lorvo-recording-2025-03-07-<id>".
platform::FileSaveOffer RecordingDetailsController::saveOfferFor(const lorvo_db::Recording &row,
                                                                 QByteArray bytes) {
  const QString date = row.createdAt.toString(Qt::ISODate).left(10);
  return platform::FileSaveOffer{std::move(bytes),
                                 QStringLiteral("lorvo-recording-%1-%2").arg(date, row.id.id),
                                 lorvo_db::fileExtension(row.fileType), mimeTypeOf(row.fileType)};
}

// A missing row fails the task with "Recording not found" and builds nothing. Otherwise the
// controller is returned before the player is ready, because initialise runs detached.
QCoro::Task<std::shared_ptr<RecordingDetailsController>>
RecordingDetailsController::create(RecordingDetailsServices services, lorvo_db::RecordingId id) {
  std::shared_ptr<lorvo_db::AppDatabase> database = services.database;
  QCoro::Task<std::optional<lorvo_db::Recording>> reading =
      database->recordingsDao().getRecording(id);
  std::optional<lorvo_db::Recording> row = co_await std::move(reading);
  if (!row) {
    throw std::runtime_error("Recording not found");
  }
  auto controller = std::make_shared<RecordingDetailsController>(std::move(services), *row);
  runtime::fireAndForget(controller->initialise(), "preparing the recording details");
  co_return controller;
}

RecordingDetailsController::RecordingDetailsController(RecordingDetailsServices services,
                                                       lorvo_db::Recording row)
    : id(row.id), recording(row), services_(std::move(services)),
      transcript_(std::make_unique<QTextDocument>()) {
  // The document takes ownership of the layout it is parented to.
  transcript_->setDocumentLayout(new QPlainTextDocumentLayout(transcript_.get()));
  // An edited text wins even when it is empty; only a missing one falls back to the generated
  // text.
  transcript_->setPlainText(row.editedText.value_or(row.generatedText));
  // Without a factory, trainingModal stays null. With one, exactly one modal is made per
  // controller.
  if (services_.makeTrainingModal) {
    trainingModal_ = services_.makeTrainingModal(
        TrainingModalInputs{services_.database, services_.backend, services_.fileStore, id});
  }
}

RecordingDetailsController::~RecordingDetailsController() {
  close();
}

// This runs detached. It holds only a weak pointer and copies of the services, so it never keeps
// the controller alive, and every resumption re-checks that the controller exists and is not
// closed.
QCoro::Task<> RecordingDetailsController::initialise() {
  std::weak_ptr<RecordingDetailsController> weak = weak_from_this();
  std::shared_ptr<lorvo_db::AppDatabase> database = services_.database;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore = services_.fileStore;
  const lorvo_db::RecordingId recordingId = id;

  // The listener is tied to lifetime_, so close stops it before the controller goes away.
  rowSubscription_ = database->recordingsDao()
                         .streamRecording(recordingId)
                         .listen(lifetime_, [this](const std::optional<lorvo_db::Recording> &row) {
                           // A deleted row is not published; the page keeps showing the last one.
                           if (row) {
                             recording.add(*row);
                           }
                         });

  QCoro::Task<std::optional<lorvo_db::Recording>> reading =
      database->recordingsDao().getRecording(recordingId);
  const std::optional<lorvo_db::Recording> row = co_await std::move(reading);
  auto self = weak.lock();
  // No row, no player factory, or a close during the read all leave player null.
  if (!self || self->closed_ || !row || !self->services_.makePlayer) {
    co_return;
  }
  const QString path = QString::fromStdString(
      fileStore->getRecordingPath(lorvo_db::RecordingExtension::fileReference(*row)));
  std::shared_ptr<RecordingAudioPlayer> made = self->services_.makePlayer();
  if (!made) {
    co_return;
  }
  // The strong reference is dropped while the player loads, so closing the page can destroy the
  // controller meanwhile.
  self.reset();
  try {
    QCoro::Task<> loading = made->setSourceFile(path, mimeTypeOf(row->fileType));
    co_await std::move(loading);
    QCoro::Task<> releaseMode = made->setReleaseModeStop();
    co_await std::move(releaseMode);
  } catch (...) {
    made->dispose();
    throw;
  }
  self = weak.lock();
  // The controller closed while the player loaded, so this player is released rather than
  // published.
  if (!self || self->closed_) {
    made->dispose();
    co_return;
  }
  self->player.add(std::move(made));
}

// Each edit restarts the kSaveDelay timer and replaces the pending text, so a burst of edits
// writes only the last text, one delay after the last edit.
void RecordingDetailsController::onTextChanged(QString text) {
  if (closed_) {
    return;
  }
  saveTimer_.cancel();
  pendingText_ = std::move(text);
  saveTimer_ =
      runtime::Clock::current().singleShot(kSaveDelay, lifetime_, [this] { saveNow(); });
}

void RecordingDetailsController::saveNow() {
  saveTimer_.cancel();
  // The exchange empties pendingText_, so a second call, such as close after the timer fired,
  // writes nothing.
  if (auto text = std::exchange(pendingText_, std::nullopt)) {
    runtime::fireAndForget(saveText(services_.database, id, std::move(*text)),
                               "saving the transcript");
  }
}

// This takes the database and id by value and never touches the controller, so a save started by
// close still completes after the controller is gone.
QCoro::Task<> RecordingDetailsController::saveText(std::shared_ptr<lorvo_db::AppDatabase> database,
                                                   lorvo_db::RecordingId id, QString text) {
  lorvo_db::RecordingsTableCompanion change;
  change.id = std::move(id);
  change.editedText = std::optional<QString>(std::move(text));
  // updatedAt comes from the runtime clock's wall time in milliseconds, so tests with a manual
  // clock control it too.
  change.updatedAt =
      QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         runtime::Clock::current().wallNow().time_since_epoch())
                                         .count());
  QCoro::Task<> updating = database->recordingsDao().updateRecording(std::move(change));
  co_await std::move(updating);
}

// A dialog from the services wins; otherwise the global registry is asked, and neither throws
// StateError. A failed file read fails this call before any dialog is shown.
QCoro::Task<> RecordingDetailsController::saveFile() {
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore = services_.fileStore;
  std::shared_ptr<platform::FileDialogPlatform> dialog = services_.fileDialog;
  if (!dialog) {
    dialog = engine::ServiceRegistry::global().find<platform::FileDialogPlatform>();
  }
  if (!dialog) {
    throw zorpa_utils::StateError("no file dialog service is installed");
  }
  // The export uses the latest streamed row, not the one the controller was created with.
  const lorvo_db::Recording row = recording.value();
  QCoro::Task<QByteArray> reading =
      fileStore->readFileBinary(lorvo_db::RecordingExtension::fileReference(row));
  QByteArray bytes = co_await std::move(reading);
  runtime::fireAndForget(offerToDialog(dialog, saveOfferFor(row, std::move(bytes))),
                             "saving the recording file");
}

void RecordingDetailsController::close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  // A pending edit is written now, so that leaving the page does not lose it.
  saveNow();
  // Dropping the transcript makes transcript() return null after close.
  transcript_.reset();
  if (const auto &current = player.value()) {
    current->dispose();
  }
  player.close();
  recording.close();
  // Ending lifetime_ also removes the debounce timer and any other listener bound to it.
  rowSubscription_.cancel();
  lifetime_.end();
}

} // namespace lorvo_app
