/*
 * Shows the training-submission form as a builder that rebuilds its content whenever `state`
 * changes, and runs the upload as a coroutine that drives that state. buildBody installs the
 * builder, whose buttons hold only a weak pointer to the modal and start submitForTraining
 * fire-and-forget. The coroutine moves `state` to loading, then to success or error, sets
 * `errorText` for thrown failures, and shows toasts on the body built last. The modal must be
 * owned by a shared_ptr, as the factory does: shared_from_this keeps it alive during the upload,
 * and weak_from_this is empty otherwise, so the buttons would do nothing.
 */
#include "screens/training/training_submission_modal.h"

#include "screens/recording_controls/screen_text.h"

#include "frames/adaptive_progress_indicator.h"
#include "lorvo_server/date_time.h"
#include "lorvo_server_gateway/backend_manual_gateway.h"
#include "runtime/tasks.h"
#include "zorpa_components/alert.h"
#include "zorpa_components/button.h"
#include "zorpa_components/components_localizations.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/layout.h"
#include "zorpa_components/navigator.h"
#include "zorpa_components/toast.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace lorvo_app {

namespace {

Q_LOGGING_CATEGORY(lcTraining, "lorvo.screens.training")

QWidget *column(std::vector<QWidget *> items, std::vector<int> gapsAfter) {
  auto *box = new QWidget;
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] != nullptr) {
      layout->addWidget(items[i]);
    }
    if (i < gapsAfter.size() && gapsAfter[i] > 0) {
      layout->addSpacing(gapsAfter[i]);
    }
  }
  return box;
}

} // namespace

// Gives the enum-qualified name; a value outside the four cases falls through to an empty view.
std::string_view toString(SubmitForTrainingModalState state) {
  switch (state) {
  case SubmitForTrainingModalState::initial:
    return "SubmitForTrainingModalState.initial";
  case SubmitForTrainingModalState::loading:
    return "SubmitForTrainingModalState.loading";
  case SubmitForTrainingModalState::success:
    return "SubmitForTrainingModalState.success";
  case SubmitForTrainingModalState::error:
    return "SubmitForTrainingModalState.error";
  }
  return {};
}

// Only `none` exists, so the argument is not needed to pick the name.
std::string_view toString(SubmitForTrainingRating) {
  return "SubmitForTrainingRating.none";
}

TrainingSubmissionModal::TrainingSubmissionModal(
    std::shared_ptr<lorvo_db::AppDatabase> database,
    std::shared_ptr<lorvo_server::LorvoBackendBloc> backend,
    std::shared_ptr<lorvo_db::RecordingFileStore> fileStore, lorvo_db::RecordingId id)
    : database_(std::move(database)), fileStore_(std::move(fileStore)), id_(std::move(id)),
      backend_(std::move(backend)) {}

// Built with make_shared and handed out as the base type, so shared_from_this and weak_from_this
// work on it later.
SubmitForTrainingModalFactory TrainingSubmissionModal::factory() {
  return [](const TrainingModalInputs &inputs) -> std::shared_ptr<SubmitForTrainingModal> {
    return std::make_shared<TrainingSubmissionModal>(inputs.database, inputs.backend,
                                                     inputs.fileStore, inputs.id);
  };
}

// Delegates to lorvo_db; for example, aacLc gives "m4a" and audio/aac, as the tests check.
std::string TrainingSubmissionModal::fileExtensionOf(lorvo_db::RecordingFileType type) {
  return lorvo_db::fileExtension(type).toStdString();
}

std::string TrainingSubmissionModal::mimeTypeOf(lorvo_db::RecordingFileType type) {
  return lorvo_db::mimeType(type).toStdString();
}

QWidget *TrainingSubmissionModal::buildBody(QWidget *parent, std::function<void()> onDone) {
  // Weak, so the widget tree never keeps the modal alive; once the modal is gone, the buttons do
  // nothing.
  std::weak_ptr<TrainingSubmissionModal> weak = weak_from_this();
  auto *body = new zorpa_utils::DataSubjectBuilder<SubmitForTrainingModalState>(
      state,
      [this, weak, onDone](QWidget *context,
                           const SubmitForTrainingModalState &value) -> QWidget * {
        // Each press starts a new task; submitForTraining itself returns at once while one is
        // loading.
        auto submit = [weak] {
          if (auto self = weak.lock()) {
            runtime::fireAndForget(self->submitForTraining(), "submitting for training");
          }
        };
        switch (value) {
        case SubmitForTrainingModalState::initial: {
          auto *button = new zorpa_components::Button(
              QStringLiteral("Absenden"), zorpa_components::icons::chevronRight, submit);
          button->setObjectName(QStringLiteral("trainingSubmitButton"));
          return column({new zorpa_components::Gap(16), button}, {0, 32});
        }
        case SubmitForTrainingModalState::loading: {
          auto *spinner = centeredProgressIndicator();
          spinner->setObjectName(QStringLiteral("trainingProgress"));
          return spinner;
        }
        case SubmitForTrainingModalState::success: {
          auto *text = plainLabel(
              QStringLiteral("Die Aufnahme wurde erfolgreich fürs Training eingereicht."), 16,
              std::nullopt, QFont::Bold);
          text->setObjectName(QStringLiteral("trainingSuccessText"));
          text->setWordWrap(true);
          // Guarded, so the done callback finds no navigator once the context widget has been
          // destroyed.
          QPointer<QWidget> weakContext = context;
          auto done = [weakContext, onDone] {
            if (onDone) {
              onDone();
              return;
            }
            // canPop keeps the first page of the navigator from being popped; without a navigator,
            // the tap does nothing.
            auto *navigator = weakContext ? zorpa_components::Navigator::of(weakContext) : nullptr;
            if (navigator != nullptr && navigator->canPop()) {
              navigator->pop();
            }
          };
          auto *button = new zorpa_components::Button(
              zorpa_components::ComponentsContextExtension::cl(context).done(), std::nullopt, done);
          button->setObjectName(QStringLiteral("trainingDoneButton"));
          return column({new zorpa_components::Gap(16), text, button}, {0, 16, 32});
        }
        case SubmitForTrainingModalState::error: {
          // A nested builder on `errorText`, so the alert's subtitle follows the latest text. It
          // stays empty when a missing row or file led here, because those paths never set
          // `errorText`.
          return new zorpa_utils::DataSubjectBuilder<std::optional<QString>>(
              errorText, [submit](QWidget *, const std::optional<QString> &text) {
                auto *alert = new zorpa_components::Alert(
                    QStringLiteral("Fehler beim Einreichen der Aufnahme."), text,
                    zorpa_components::AlertStyle::primary);
                alert->setObjectName(QStringLiteral("trainingErrorAlert"));
                auto *retry = new zorpa_components::Button(QStringLiteral("Erneut versuchen"),
                                                           std::nullopt, submit);
                retry->setObjectName(QStringLiteral("trainingRetryButton"));
                return column({alert, retry}, {16});
              });
        }
        }
        // Reached only for a value outside the enum.
        return nullptr;
      },
      parent);
  body->setObjectName(QStringLiteral("trainingForm"));
  // Kept for toasts. Each call replaces it, and the QPointer turns null when that widget is
  // destroyed.
  body_ = body;
  return body;
}

void TrainingSubmissionModal::showStayingToast(const QString &title) {
  // Without a built body or a toast root above it, the title is only logged.
  if (!body_ || zorpa_components::ToastRoot::of(body_) == nullptr) {
    qCWarning(lcTraining) << "no toast root for:" << title;
    return;
  }
  zorpa_components::ToastBuilder::showSimpleToast(body_, title);
}

// The text is set before the state, so the error view built on the state change already shows it.
void TrainingSubmissionModal::fail(const QString &text) {
  errorText.add(text);
  state.add(SubmitForTrainingModalState::error);
  qCWarning(lcTraining).noquote() << "Training submission failed:" << text;
}

QCoro::Task<> TrainingSubmissionModal::submitForTraining() {
  // Guards against a second upload; from error or success, a new run may start, which is how retry
  // works.
  if (state.value() == SubmitForTrainingModalState::loading) {
    co_return;
  }
  // Kept alive: the details page may close the controller while the upload runs.
  std::shared_ptr<TrainingSubmissionModal> self = shared_from_this();
  // Set before the first await, so a click shows the spinner at once; the test checks this right
  // after the click.
  state.add(SubmitForTrainingModalState::loading);

  std::optional<lorvo_db::Recording> row;
  QByteArray bytes;
  try {
    QCoro::Task<std::optional<lorvo_db::Recording>> reading =
        database_->recordingsDao().getRecording(id_);
    row = co_await std::move(reading);
    // A missing row goes to the error view without `errorText`, and a toast that stays.
    if (!row) {
      state.add(SubmitForTrainingModalState::error);
      showStayingToast(QStringLiteral("Aufzeichnung nicht gefunden."));
      co_return;
    }
    const lorvo_db::RecordingFileReference reference =
        lorvo_db::RecordingExtension::fileReference(*row);
    // Checked before reading, so an absent file gives its own toast instead of an exception from
    // the read.
    if (!QFileInfo::exists(QString::fromStdString(fileStore_->getRecordingPath(reference)))) {
      state.add(SubmitForTrainingModalState::error);
      showStayingToast(QStringLiteral("Aufzeichnungsdatei nicht gefunden."));
      co_return;
    }
    QCoro::Task<QByteArray> readingFile = fileStore_->readFileBinary(reference);
    bytes = co_await std::move(readingFile);
  } catch (const std::exception &error) {
    // Not left spinning: a read that fails for another reason than absence is an error too.
    fail(QString::fromUtf8(error.what()));
    co_return;
  }

  try {
    lorvo_server::MainSubmitForTrainingBody body;
    body.model = row->model.toStdString();
    body.generatedText = row->generatedText.toStdString();
    // Left unset when there is no edit; the tests expect no user_edited_text part then.
    if (row->editedText) {
      body.userEditedText = row->editedText->toStdString();
    }
    // Milliseconds since the epoch times 1000 give microseconds, e.g. 1,700,000,000,000 ms becomes
    // 1,700,000,000,000,000 µs. The flag is true only when the QDateTime's spec is UTC.
    body.transcriptRequestedAt =
        lorvo_server::DateTime(lorvo_server::DateTime::Microseconds(std::chrono::microseconds(
                                   row->createdAt.toMSecsSinceEpoch() * 1000)),
                               row->createdAt.timeSpec() == Qt::UTC);
    body.bytes = std::move(bytes);
    body.fileExtension = fileExtensionOf(row->fileType);
    body.mimeType = mimeTypeOf(row->fileType);
    const lorvo_server::BackendManualGateway gateway = backend_->manualGateway();
    QCoro::Task<lorvo_server::MainSubmitForTrainingResult> uploading =
        gateway.submitForTraining(std::move(body));
    const lorvo_server::MainSubmitForTrainingResult result = co_await std::move(uploading);

    // Only the id, the training id and the status are filled in; the tests check that the texts in
    // the row stay as they were.
    lorvo_db::RecordingsTableCompanion change;
    change.id = id_;
    change.cloudRecordingId = lorvo_db::CloudRecordingId{QString::fromStdString(result.trainingId)};
    change.status = lorvo_db::RecordingStatus::submitted;
    QCoro::Task<> updating = database_->recordingsDao().updateRecording(std::move(change));
    co_await std::move(updating);
    // Success follows the row update; a throw from the update still leads to the error view.
    state.add(SubmitForTrainingModalState::success);
  } catch (const std::exception &error) {
    // Only std::exception is caught. Its message becomes the alert subtitle, e.g. "Failed to
    // submit recording for training: 500, Internal Server Error" in the tests.
    fail(QString::fromUtf8(error.what()));
  }
}

} // namespace lorvo_app
