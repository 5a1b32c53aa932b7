/*
 * Tests the details bloc and controller against a real SQLite database and file store in a
 * temporary folder. A simulated file dialog, a recording fake player and a modal factory that
 * keeps its inputs stand in for the services. The manual clock makes the debounce timing exact,
 * and the event-loop helpers run tasks and wait for streamed updates.
 */
#include "blocs/recording_details/recording_details_bloc.h"

#include "lorvo_db/db_utils.h"
#include "platform/file_dialog/simulated_file_dialog.h"
#include "zorpa_utils/io_file_store.h"
#include "runtime/manual_clock.h"
#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using namespace std::chrono_literals;
using lorvo_db::Recording;
using lorvo_db::RecordingFileType;
using lorvo_db::RecordingId;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// A player that records what it was given; can be told to fail loading.
class RecordingPlayer : public RecordingAudioPlayer {
public:
  // Throws before recording anything when failLoading is set, so a failed player keeps an empty
  // source.
  QCoro::Task<> setSourceFile(QString path, QString mimeType) override {
    if (failLoading) {
      throw std::runtime_error("unsupported file");
    }
    source = path;
    mime = mimeType;
    co_return;
  }
  QCoro::Task<> setReleaseModeStop() override {
    releaseModeStop = true;
    co_return;
  }
  void dispose() override { disposed = true; }

  bool failLoading = false;
  QString source;
  QString mime;
  bool releaseModeStop = false;
  bool disposed = false;
};

// Keeps the inputs, so a test can check what the controller passed to the factory.
struct MadeModal : SubmitForTrainingModal {
  explicit MadeModal(TrainingModalInputs inputs) : inputs(std::move(inputs)) {}
  TrainingModalInputs inputs;
};

class RecordingDetailsTest : public ::testing::Test {
protected:
  // Rows need an app session, so one is inserted first. Each test gets its own database folder.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    database = std::make_shared<lorvo_db::AppDatabase>(
        lorvo_db::DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder.path()));
    fileStore = std::make_shared<lorvo_db::RecordingFileStore>(
        std::make_shared<zorpa_utils::IOFileStore>((folder.path() + "/files").toStdString()));
    runTask(fileStore->createDirectory());
    session = runTask(database->appSessionsDao().insertAppSession({})).id;
    services.database = database;
    services.fileStore = fileStore;
    services.fileDialog = dialog;
    // failPlayers is read when a player is made, so a test sets it before opening the recording.
    services.makePlayer = [this] {
      auto made = std::make_shared<RecordingPlayer>();
      made->failLoading = failPlayers;
      players.push_back(made);
      return made;
    };
    services.makeTrainingModal = [](const TrainingModalInputs &inputs) {
      return std::make_shared<MadeModal>(inputs);
    };
  }

  // The edited text is applied through a separate update, and the row is read back, so comparisons
  // include every value the database filled in.
  Recording insert(QString generated, std::optional<QString> edited = std::nullopt,
                   RecordingFileType type = RecordingFileType::aacLc,
                   std::optional<QDateTime> createdAt = std::nullopt) {
    auto companion = lorvo_db::RecordingsTableCompanion::insert(
        lorvo_db::CloudRecordingId{QStringLiteral("cloud")}, session, QStringLiteral("model-a"),
        std::move(generated), type, 2500ms);
    companion.createdAt = createdAt;
    Recording row = runTask(database->recordingsDao().insertRecording(companion));
    if (edited) {
      lorvo_db::RecordingsTableCompanion change;
      change.id = row.id;
      change.editedText = std::optional<QString>(*edited);
      runTask(database->recordingsDao().updateRecording(change));
    }
    return *runTask(database->recordingsDao().getRecording(row.id));
  }

  // Writes the bytes at the path the store resolves for this row, which is where saveFile reads
  // from.
  void writeFile(const Recording &row, const QByteArray &bytes) {
    QFile file(QString::fromStdString(
        fileStore->getRecordingPath(lorvo_db::RecordingExtension::fileReference(row))));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Runs the load to completion and returns whatever the holder then publishes.
  std::shared_ptr<RecordingDetailsController> open(RecordingDetailsBloc &bloc,
                                                   const Recording &row) {
    runTask(bloc.loadRecording(row.id));
    return bloc.controller.value();
  }

  Recording stored(const RecordingId &id) {
    return *runTask(database->recordingsDao().getRecording(id));
  }

  QTemporaryDir folder;
  std::shared_ptr<lorvo_db::AppDatabase> database;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore;
  std::shared_ptr<platform::SimulatedFileDialog> dialog =
      std::make_shared<platform::SimulatedFileDialog>();
  lorvo_db::AppSessionId session;
  RecordingDetailsServices services;
  std::vector<std::shared_ptr<RecordingPlayer>> players;
  bool failPlayers = false;
};

// The empty edited string shows as empty, not as the generated text.
TEST_F(RecordingDetailsTest, OpensWithTheEditedTextOrElseTheGeneratedOne) {
  struct Case {
    std::optional<QString> edited;
    QString shown;
  };
  for (const Case &c : std::vector<Case>{{QStringLiteral("Bearbeitet"), "Bearbeitet"},
                                         {std::nullopt, "Erkannt"},
                                         {QStringLiteral(""), ""}}) {
    RecordingDetailsBloc bloc(services);
    const Recording row = insert(QStringLiteral("Erkannt"), c.edited);
    auto controller = open(bloc, row);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->transcript()->toPlainText(), c.shown);
    EXPECT_EQ(controller->recording.value(), row);
    EXPECT_EQ(controller->id, row.id);
    auto *modal = dynamic_cast<MadeModal *>(controller->trainingModal().get());
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->inputs.id, row.id);
    EXPECT_EQ(modal->inputs.database, database);
  }
}

// Edits land at 0, 100 and 200 ms. Advancing 249 ms more reaches 449 ms, 1 ms short of 250 ms
// after the last edit, so nothing is saved yet.
TEST_F(RecordingDetailsTest, ABurstOfEditsSavesOnlyTheLastText250msAfterTheLastEdit) {
  runtime::ScopedManualClock clock;
  RecordingDetailsBloc bloc(services);
  const Recording row = insert(QStringLiteral("Erkannt"));
  auto controller = open(bloc, row);
  std::vector<std::optional<QString>> editedSeen;
  runtime::Lifetime listener;
  controller->recording.listenChanges(
      listener, [&editedSeen](const Recording &r) { editedSeen.push_back(r.editedText); });
  drainEvents();

  controller->onTextChanged(QStringLiteral("E"));
  clock->advance(100ms);
  controller->onTextChanged(QStringLiteral("Er"));
  clock->advance(100ms);
  controller->onTextChanged(QStringLiteral("Ers"));
  clock->advance(249ms);
  drainEvents();
  EXPECT_EQ(stored(row.id).editedText, std::nullopt);
  EXPECT_TRUE(controller->hasPendingSave());

  // The final 1 ms reaches 450 ms, fires the single remaining timer, and saves "Ers".
  clock->advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return controller->recording.value().editedText == "Ers"; }));
  const Recording saved = stored(row.id);
  EXPECT_EQ(saved.editedText, "Ers");
  EXPECT_EQ(saved.generatedText, "Erkannt");
  EXPECT_EQ(saved.status, row.status);
  EXPECT_EQ(saved.createdAt, row.createdAt);
  EXPECT_NE(saved.updatedAt, row.updatedAt);
  EXPECT_FALSE(controller->hasPendingSave());
  drainEvents();
  // The listener may only ever see no edited text or the final one; the intermediate texts are
  // never written.
  for (const auto &seen : editedSeen) {
    EXPECT_TRUE(!seen || *seen == "Ers") << seen->toStdString();
  }
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

// Only 100 ms of the delay pass before the clear, so the text is written by close, not by the
// timer.
TEST_F(RecordingDetailsTest, APendingEditIsSavedWhenThePageClosesAndOnlyOnce) {
  runtime::ScopedManualClock clock;
  RecordingDetailsBloc bloc(services);
  const Recording row = insert(QStringLiteral("Erkannt"));
  auto controller = open(bloc, row);
  controller->onTextChanged(QStringLiteral("Noch nicht gespeichert"));
  clock->advance(100ms);
  bloc.clearData();
  EXPECT_EQ(bloc.controller.value(), nullptr);
  EXPECT_TRUE(controller->isClosed());
  EXPECT_EQ(controller->transcript(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return stored(row.id).editedText == "Noch nicht gespeichert"; }));

  // Nothing more is written later, and edits after close are ignored.
  const QDateTime updatedAt = stored(row.id).updatedAt;
  // A closed controller ignores edits and schedules no timer, so ten seconds later the stored row
  // is unchanged.
  controller->onTextChanged(QStringLiteral("zu spät"));
  clock->advance(10s);
  drainEvents();
  EXPECT_EQ(stored(row.id).editedText, "Noch nicht gespeichert");
  EXPECT_EQ(stored(row.id).updatedAt, updatedAt);
}

// The date in the suggested name comes from createdAt; the extension and MIME type come from the
// file type.
TEST_F(RecordingDetailsTest, ExportOffersNameExtensionAndMimeTypeOfTheFileType) {
  const QDateTime created(QDate(2025, 3, 7), QTime(9, 30));
  const Recording row =
      insert(QStringLiteral("Erkannt"), std::nullopt, RecordingFileType::aacLc, created);
  writeFile(row, QByteArray("aac-bytes"));
  RecordingDetailsBloc bloc(services);
  auto controller = open(bloc, row);
  runTask(controller->saveFile());
  drainEvents();
  ASSERT_EQ(dialog->offers().size(), 1u);
  const platform::FileSaveOffer &offer = dialog->offers().front();
  EXPECT_EQ(offer.suggestedName, "lorvo-recording-2025-03-07-" + row.id.id);
  EXPECT_EQ(offer.extension, "m4a");
  EXPECT_EQ(offer.mimeType, "audio/aac");
  EXPECT_EQ(offer.bytes, QByteArray("aac-bytes"));

  struct Case {
    RecordingFileType type;
    QString extension;
    QString mime;
  };
  for (const Case &c : std::vector<Case>{{RecordingFileType::wav, "wav", "audio/wav"},
                                         {RecordingFileType::aacLc, "m4a", "audio/aac"},
                                         {RecordingFileType::flac, "flac", "audio/flac"}}) {
    Recording typed = row;
    typed.fileType = c.type;
    // Empty bytes suffice here, since only the type mapping is checked.
    const auto made = RecordingDetailsController::saveOfferFor(typed, {});
    EXPECT_EQ(made.extension, c.extension);
    EXPECT_EQ(made.mimeType, c.mime);
  }
}

// No file was written, so the read inside saveFile fails and the dialog gets no offer.
TEST_F(RecordingDetailsTest, ExportOfAMissingFileFailsTheCallAndOffersNothing) {
  RecordingDetailsBloc bloc(services);
  auto controller = open(bloc, insert(QStringLiteral("Erkannt")));
  EXPECT_ANY_THROW(runTask(controller->saveFile()));
  EXPECT_TRUE(dialog->offers().empty());
}

// The player gets the store's path for the row and the FLAC MIME type. Opening another recording
// closes the first controller and disposes its player.
TEST_F(RecordingDetailsTest, ThePlayerIsPreparedOnTheFileAndLoadingAnotherRecordingClosesIt) {
  RecordingDetailsBloc bloc(services);
  const Recording first = insert(QStringLiteral("Eins"), std::nullopt, RecordingFileType::flac);
  auto controller = open(bloc, first);
  ASSERT_TRUE(waitUntil([&] { return controller->player.value() != nullptr; }));
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]->source.toStdString(),
            fileStore->getRecordingPath(lorvo_db::RecordingExtension::fileReference(first)));
  EXPECT_EQ(players[0]->mime, "audio/flac");
  EXPECT_TRUE(players[0]->releaseModeStop);

  const Recording second = insert(QStringLiteral("Zwei"));
  auto next = open(bloc, second);
  EXPECT_TRUE(controller->isClosed());
  EXPECT_TRUE(players[0]->disposed);
  EXPECT_FALSE(next->isClosed());
  EXPECT_EQ(bloc.controller.value(), next);
}

// The load error travels through the rethrow in initialise to the uncaught-error handler. The
// failed player is still disposed, and the holder stays null.
TEST_F(RecordingDetailsTest, APlayerThatCannotLoadLeavesTheHolderEmpty) {
  failPlayers = true;
  std::vector<std::string> failures;
  runtime::ScopedUncaughtErrorHandler handler(
      [&failures](std::exception_ptr error, const std::string &) {
        failures.push_back(runtime::describeError(error));
      });
  RecordingDetailsBloc bloc(services);
  auto controller = open(bloc, insert(QStringLiteral("Eins")));
  ASSERT_TRUE(waitUntil([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<std::string>{"unsupported file"});
  EXPECT_EQ(controller->player.value(), nullptr);
  ASSERT_EQ(players.size(), 1u);
  EXPECT_TRUE(players[0]->disposed);
}

// Updates to the row reach the holder. After the delete, the stream publishes nothing, so the last
// status stays.
TEST_F(RecordingDetailsTest, TheRowFollowsTheDatabaseAndADeletedRowKeepsTheLastOne) {
  RecordingDetailsBloc bloc(services);
  const Recording row = insert(QStringLiteral("Eins"));
  auto controller = open(bloc, row);
  lorvo_db::RecordingsTableCompanion change;
  change.id = row.id;
  change.status = lorvo_db::RecordingStatus::submitted;
  runTask(database->recordingsDao().updateRecording(change));
  ASSERT_TRUE(waitUntil([&] {
    return controller->recording.value().status == lorvo_db::RecordingStatus::submitted;
  }));

  runTask(database->recordingsDao().deleteRecording(change));
  (void)runTask(database->recordingsDao().getRecording(row.id));
  drainEvents();
  EXPECT_EQ(controller->recording.value().id, row.id);
  EXPECT_EQ(controller->recording.value().status, lorvo_db::RecordingStatus::submitted);
}

// clearData runs before the read, so the previous controller is closed even though this load
// fails, and the holder stays null.
TEST_F(RecordingDetailsTest, AMissingRecordingFailsTheLoadAndLeavesTheHolderEmpty) {
  RecordingDetailsBloc bloc(services);
  auto controller = open(bloc, insert(QStringLiteral("Eins")));
  try {
    runTask(bloc.loadRecording(RecordingId::generate()));
    FAIL() << "the load did not fail";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "Recording not found");
  }
  EXPECT_EQ(bloc.controller.value(), nullptr);
  EXPECT_TRUE(controller->isClosed());
}

// The first load is left waiting on its row while the second runs and bumps the generation. When
// the first resumes, its generation is stale, so it closes its controller, and only the second is
// ever published.
TEST_F(RecordingDetailsTest, OfOverlappingLoadsOnlyTheLastIsPublished) {
  RecordingDetailsBloc bloc(services);
  const Recording first = insert(QStringLiteral("Eins"));
  const Recording second = insert(QStringLiteral("Zwei"));
  std::vector<std::shared_ptr<RecordingDetailsController>> published;
  runtime::Lifetime listener;
  bloc.controller.listenChanges(listener, [&published](const auto &c) {
    if (c) {
      published.push_back(c);
    }
  });
  QCoro::Task<> loadingFirst = bloc.loadRecording(first.id);
  runTask(bloc.loadRecording(second.id));
  runTask(std::move(loadingFirst));
  drainEvents();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]->id, second.id);
  EXPECT_EQ(bloc.controller.value()->id, second.id);
}

} // namespace
} // namespace lorvo_app
