/*
 * Exercises the training modal through a mounted form, against the fixture's scripted backend,
 * database and file store. Each test clicks buttons found by object name, waits until the modal
 * reaches a state, then checks the rebuilt widgets, the stored row, toasts and the multipart
 * requests logged at the training path. holdNextReply and release capture the backend's delay
 * timer, so that the loading view can be seen before the reply arrives.
 */
#include "screen_fixture.h"

#include "screens/training/training_submission_modal.h"

#include "zorpa_components/alert.h"
#include "zorpa_components/button.h"

#include <QFile>
#include <QLabel>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// The path the logged requests are filtered by, and the path replies are scripted for.
constexpr const char *kTrainingPath = "/main/v1/submit_for_training";

class TrainingSubmissionTest : public ScreenTest {
protected:
  // Casts back to the concrete type; a null result means the factory made some other modal.
  std::shared_ptr<TrainingSubmissionModal> modalFor(const lorvo_db::Recording &recording) {
    auto made = TrainingSubmissionModal::factory()(
        TrainingModalInputs{database, backendBloc, fileStore, recording.id});
    return std::dynamic_pointer_cast<TrainingSubmissionModal>(made);
  }
  void showForm(const std::shared_ptr<TrainingSubmissionModal> &modal) {
    // The onDone callback counts taps, so the done button's call can be checked without popping a
    // navigator.
    mount([&](QWidget *parent) { return modal->buildBody(parent, [this] { ++doneTaps; }); });
  }
  // Holds the backend's next training reply until release() is called.
  void holdNextReply() {
    // The timer stores its callback instead of firing it, so the scripted 1000 ms reply waits
    // until release().
    backend.setDelayTimer(
        [this](std::chrono::milliseconds, std::function<void()> fire) { held = std::move(fire); });
    backend.scriptNext(kTrainingPath, dev_backend::ScriptedReply{.delay = 1000ms});
  }
  void release() {
    // Waits until the backend has asked for the delay, i.e. the request has arrived.
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(held); }));
    // Clears `held`, so a later release waits for a new reply.
    auto fire = std::exchange(held, nullptr);
    fire();
  }
  // On timeout, prints the state reached; settle lets the view rebuilt for the state appear.
  void waitForState(TrainingSubmissionModal &modal, SubmitForTrainingModalState state) {
    ASSERT_TRUE(waitUntil([&] { return modal.state.value() == state; }))
        << toString(modal.state.value());
    settle();
  }
  std::vector<QString> toastsShown() const {
    std::vector<QString> titles;
    for (auto *toast : pageToasts->toasts()) {
      titles.push_back(toast->title());
    }
    return titles;
  }
  // Reads the row back from the database; the dereference assumes the row still exists.
  lorvo_db::Recording stored(const lorvo_db::Recording &recording) {
    return *runTask(database->recordingsDao().getRecording(recording.id));
  }

  std::function<void()> held;
  int doneTaps = 0;
};

TEST_F(TrainingSubmissionTest, ASubmissionGoesThroughItsStatesAndMarksTheRowSubmitted) {
  const auto recording = addRecording("Generiert", QString("Bearbeitet"));
  auto modal = modalFor(recording);
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->state.value(), SubmitForTrainingModalState::initial);
  EXPECT_EQ(modal->rating.value(), SubmitForTrainingRating::none);
  EXPECT_EQ(modal->errorText.value(), std::nullopt);
  showForm(modal);
  auto *submit = find<zorpa_components::Button>("trainingSubmitButton");
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->label(), "Absenden");

  holdNextReply();
  click(submit);
  EXPECT_EQ(modal->state.value(), SubmitForTrainingModalState::loading);
  settle();
  EXPECT_NE(find("trainingProgress"), nullptr) << "a spinner while the upload runs";
  // The builder has replaced the initial view, so the submit button is gone.
  EXPECT_EQ(find("trainingSubmitButton"), nullptr);
  release();
  waitForState(*modal, SubmitForTrainingModalState::success);

  auto *text = find<QLabel>("trainingSuccessText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Die Aufnahme wurde erfolgreich fürs Training eingereicht.");
  auto *done = find<zorpa_components::Button>("trainingDoneButton");
  ASSERT_NE(done, nullptr);
  // The label comes from the component localization's done text.
  EXPECT_EQ(done->label(), "Fertig");
  click(done);
  EXPECT_EQ(doneTaps, 1);

  const lorvo_db::Recording after = stored(recording);
  EXPECT_EQ(after.status, lorvo_db::RecordingStatus::submitted);
  // The scripted backend returns training ids that begin with "training_"; these become the row's
  // cloud id.
  EXPECT_TRUE(after.cloudRecordingId.cloudRecordingId.startsWith("training_"))
      << after.cloudRecordingId.cloudRecordingId.toStdString();
  EXPECT_EQ(after.editedText, recording.editedText) << "the texts stay as they were";

  const auto requests = backend.requestsTo(kTrainingPath);
  ASSERT_EQ(requests.size(), 1u);
  const auto *file = requests[0].part("file");
  ASSERT_NE(file, nullptr);
  // File name and content type follow the recording's file type, through fileExtensionOf and
  // mimeTypeOf.
  EXPECT_EQ(file->fileName, QByteArray("recording.m4a"));
  EXPECT_EQ(file->contentType, QByteArray("audio/aac"));
  QFile audio(recordingFilePath(recording));
  ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
  EXPECT_EQ(file->data, audio.readAll()) << "the recording's bytes";
}

TEST_F(TrainingSubmissionTest, TheEditedTextIsSentOnlyWhenThereIsOne) {
  struct Case {
    const char *name;
    std::optional<QString> edited;
  };
  // Both cases share one fixture, so the log is cleared on each pass to count only this case's
  // request.
  for (const Case &c : std::vector<Case>{{"edited", QString("Von Hand verbessert")},
                                         {"not edited", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    backend.clearLog();
    const auto recording = addRecording("So erkannt", c.edited);
    auto modal = modalFor(recording);
    showForm(modal);
    click(find("trainingSubmitButton"));
    waitForState(*modal, SubmitForTrainingModalState::success);
    const auto requests = backend.requestsTo(kTrainingPath);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_NE(requests[0].part("model"), nullptr);
    // The model text sent is the one stored in the row that addRecording creates.
    EXPECT_EQ(requests[0].part("model")->data, "whisper-test");
    ASSERT_NE(requests[0].part("generated_text"), nullptr);
    EXPECT_EQ(requests[0].part("generated_text")->data, "So erkannt");
    const auto *edited = requests[0].part("user_edited_text");
    if (c.edited) {
      ASSERT_NE(edited, nullptr);
      EXPECT_EQ(edited->data, c.edited->toUtf8());
    } else {
      EXPECT_EQ(edited, nullptr);
    }
  }
}

TEST_F(TrainingSubmissionTest, AServerFailureShowsTheErrorAndARetryUploadsAgain) {
  const auto recording = addRecording("Noch einmal");
  auto modal = modalFor(recording);
  showForm(modal);
  // Only the next reply fails; the retry gets the backend's normal reply.
  backend.scriptNext(kTrainingPath, dev_backend::ScriptedReply{.status = 500});
  click(find("trainingSubmitButton"));
  waitForState(*modal, SubmitForTrainingModalState::error);

  auto *alert = find<zorpa_components::Alert>("trainingErrorAlert");
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->titleLabel()->text(), "Fehler beim Einreichen der Aufnahme.");
  ASSERT_NE(alert->subtitleLabel(), nullptr);
  EXPECT_EQ(alert->subtitleLabel()->text(),
            "Failed to submit recording for training: 500, Internal Server Error");
  // A failed upload leaves the row's status as it was.
  EXPECT_EQ(stored(recording).status, lorvo_db::RecordingStatus::waiting);
  EXPECT_TRUE(toastsShown().empty()) << "an upload failure shows the error view only";

  auto *retry = find<zorpa_components::Button>("trainingRetryButton");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->label(), "Erneut versuchen");
  click(retry);
  waitForState(*modal, SubmitForTrainingModalState::success);
  // One request for the failed upload and one for the retry.
  EXPECT_EQ(backend.requestsTo(kTrainingPath).size(), 2u);
  EXPECT_EQ(stored(recording).status, lorvo_db::RecordingStatus::submitted);
}

TEST_F(TrainingSubmissionTest, AMissingFileOrRowShowsAToastThatStaysAndSendsNothing) {
  struct Case {
    const char *name;
    bool removeRow;
    const char *toast;
  };
  for (const Case &c :
       std::vector<Case>{{"file removed", false, "Aufzeichnungsdatei nicht gefunden."},
                         {"row removed", true, "Aufzeichnung nicht gefunden."}}) {
    SCOPED_TRACE(c.name);
    const auto recording = addRecording("Verloren");
    if (c.removeRow) {
      lorvo_db::RecordingsTableCompanion row;
      row.id = recording.id;
      // One case removes the row and the other the audio file, to reach both early exits.
      runTask(database->recordingsDao().deleteRecording(row));
    } else {
      ASSERT_TRUE(QFile::remove(recordingFilePath(recording)));
    }
    // Cleared after the setup, so any request counted would come from the submission itself.
    backend.clearLog();
    auto modal = modalFor(recording);
    showForm(modal);
    click(find("trainingSubmitButton"));
    waitForState(*modal, SubmitForTrainingModalState::error);
    ASSERT_FALSE(toastsShown().empty());
    EXPECT_EQ(toastsShown().back(), c.toast);
    // A toast with no auto-close duration stays until dismissed.
    EXPECT_EQ(pageToasts->toasts().back()->autoCloseDuration(), std::nullopt) << "it stays";
    auto *alert = find<zorpa_components::Alert>("trainingErrorAlert");
    ASSERT_NE(alert, nullptr);
    // These paths set no `errorText`, so the alert has no subtitle.
    EXPECT_EQ(alert->subtitleLabel(), nullptr) << "no earlier upload failure to show";
    EXPECT_TRUE(backend.requestsTo(kTrainingPath).empty());
  }
}

TEST_F(TrainingSubmissionTest, FileTypesAndStatesHaveTheirNames) {
  struct Case {
    lorvo_db::RecordingFileType type;
    const char *extension;
    const char *mime;
  };
  for (const Case &c :
       std::vector<Case>{{lorvo_db::RecordingFileType::wav, "wav", "audio/wav"},
                         {lorvo_db::RecordingFileType::aacLc, "m4a", "audio/aac"},
                         {lorvo_db::RecordingFileType::flac, "flac", "audio/flac"}}) {
    // Each file type maps to its extension and MIME type.
    EXPECT_EQ(TrainingSubmissionModal::fileExtensionOf(c.type), c.extension);
    EXPECT_EQ(TrainingSubmissionModal::mimeTypeOf(c.type), c.mime);
  }
  EXPECT_EQ(toString(SubmitForTrainingModalState::loading), "SubmitForTrainingModalState.loading");
  EXPECT_EQ(toString(SubmitForTrainingRating::none), "SubmitForTrainingRating.none");
}

} // namespace
} // namespace lorvo_app::testing
