/*
 * Drives DictationRecordingController through whole dictations against simulated recorders, clock,
 * backend, database, pasteboard and typefill. The tests assert phases, published statuses, printed
 * lines, toasts, uploaded parts and stored rows. The helpers can hold a recorder start, a recorder
 * stop or a transcript reply, so a test can act while the controller waits at one of its awaits
 * and then let it go on. The backend and database outlive each case of a table, so counts of
 * uploads and rows are taken as differences from their values before the case.
 */
#include "dictation_test_fixture.h"

#include "engine/service_registry.h"
#include "lorvo_db/duration_converter.h"
#include "testing/event_loop.h"

#include <QFile>
#include <QGuiApplication>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using Status = DictationRecordingStatus;
using testing_support::drainEvents;
using testing_support::runTask;

// Every status the controller publishes from now on.
struct StatusLog {
  // Only changes after construction are logged, for as long as lifetime lives.
  explicit StatusLog(DictationRecordingController &controller) {
    controller.status.listenChanges(lifetime, [this](Status s) { seen.push_back(s); });
  }
  runtime::Lifetime lifetime;
  std::vector<Status> seen;
};

QByteArray partValue(const dev_backend::LoggedRequest &request, const QByteArray &name) {
  for (const auto &part : request.parts) {
    if (part.name == name) {
      return part.data;
    }
  }
  // The sentinel lets a test compare a missing part like any other value, as the language test
  // does.
  return "<absent>";
}

class DictationRecordingControllerTest : public DictationTest {
protected:
  // Holds the backend's next transcription reply until releaseTranscript() is called.
  void holdNextTranscript() {
    // The scripted one-second delay sends the reply through this timer, which keeps the callback
    // instead of running it.
    backend.setDelayTimer([this](std::chrono::milliseconds, std::function<void()> fire) {
      heldReply = std::move(fire);
    });
    backend.scriptNext(dev_backend::paths::kTranscribe, dev_backend::ScriptedReply{.delay = 1s});
  }
  void waitForHeldTranscript() {
    // Returns once the upload has reached the backend and its reply is held.
    ASSERT_TRUE(testing_support::waitUntil([&] { return static_cast<bool>(heldReply); }));
  }
  void releaseTranscript() {
    waitForHeldTranscript();
    // The slot is cleared before the call, so a later hold starts from an empty slot.
    std::exchange(heldReply, nullptr)();
  }
  // Records a dictation too short to keep and begins its stop with the recorder's stop held: the
  // returned stop waits for the recorder until finishHeldStop().
  QCoro::Task<> beginTooShortStopWithTheRecorderHeld(DictationRecordingController &controller) {
    start(controller);
    // 100 ms is below the minimum, so the stop takes the discard path and stays in discarding
    // while the recorder's stop is held.
    clock->advance(100ms);
    recorders->holdStops(true);
    auto stopping = controller.stopRecording();
    drainEvents();
    return stopping;
  }
  void finishHeldStop(QCoro::Task<> stopping) {
    // The stops are released before holding is turned off, so this held stop completes.
    recorders->releaseStops();
    recorders->holdStops(false);
    runTask(std::move(stopping));
  }

  std::function<void()> heldReply;
};

TEST_F(DictationRecordingControllerTest, AGoodDictationIsRecordedTranscribedDeliveredAndStored) {
  // A steady -30 level gives each level reading a known value.
  recorders->setInput(platform::SimulatedAudioInput::sine(-30, 300));
  auto controller = makeController();
  StatusLog statuses(*controller);
  markLines();
  const auto id = lorvo_db::RecordingId::generate();
  runTask(controller->startRecording(id, std::nullopt));
  drainEvents();
  // A start publishes initial and then recording.
  EXPECT_EQ(statuses.seen, (std::vector<Status>{Status::initial, Status::recording}));
  EXPECT_TRUE(controller->dictationController().isRecording.value());
  // Recording is one of the busy phases.
  EXPECT_TRUE(controller->startBlocked());
  EXPECT_EQ(recorders->starts().back().path,
            folder.filePath("recording_file_store/recordings/" + id.id + ".m4a").toStdString());

  // The first level arrives after one level interval.
  clock->advance(75ms);
  drainEvents();
  ASSERT_TRUE(controller->levels.value());
  ASSERT_EQ(controller->levels.value()->size(), 1u);
  // The tests expect -30 dBFS to show as about 0.5.
  EXPECT_NEAR(controller->levels.value()->front(), 0.5, 0.01) << "-30 dBFS";
  clock->advance(1000ms - 75ms);
  drainEvents();
  // 1000 ms at one reading per 75 ms gives 13 readings; the partial fourteenth interval gives
  // none.
  EXPECT_EQ(controller->levels.value()->size(), 13u) << "one level per 75 ms";

  stop(*controller);
  // The initial between loadingData and converting comes from clearValues at the moment of
  // release.
  EXPECT_EQ(statuses.seen,
            (std::vector<Status>{Status::initial, Status::recording, Status::loadingData,
                                 Status::initial, Status::converting, Status::finished}));
  EXPECT_FALSE(controller->startBlocked());
  EXPECT_FALSE(controller->stopBlocked());
  EXPECT_FALSE(controller->currentRecording());
  EXPECT_EQ(typefill->pasted, (std::vector<std::string>{"Guten Morgen"}));
  EXPECT_TRUE(toastTitles().empty());

  const auto uploads = backend.requestsTo(dev_backend::paths::kTranscribe);
  ASSERT_EQ(uploads.size(), 1u);
  // With the fixture's settings, post-processing is on and a language field is sent.
  EXPECT_EQ(partValue(uploads[0], "enable_postprocessing"), "true");
  EXPECT_EQ(partValue(uploads[0], "language"), "de");
  // The file is the upload's last part; 16800 samples are 1.05 s at 16 kHz, each of two bytes,
  // with 44 bytes in front of them.
  const auto &file = uploads[0].parts.back();
  EXPECT_EQ(file.fileName, QByteArray("recording.m4a"));
  EXPECT_EQ(file.contentType, QByteArray("audio/aac"));
  // One second, and the 50 ms pause in which the recorder takes the last audio.
  EXPECT_EQ(file.data.size(), 44 + 16800 * 2) << "1.05 s of 16 kHz mono PCM from the recorder";

  const auto rows = storedRecordings();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, id);
  EXPECT_EQ(rows[0].cloudRecordingId.cloudRecordingId, id.id);
  EXPECT_EQ(rows[0].sessionId, session.id);
  EXPECT_EQ(rows[0].model, "lorvo-dev");
  EXPECT_EQ(rows[0].generatedText, "Guten Morgen");
  EXPECT_EQ(rows[0].fileType, lorvo_db::RecordingFileType::aacLc);
  // One second recorded plus the stop pause.
  EXPECT_EQ(rows[0].duration, 1050ms);
  // A new row is stored as waiting.
  EXPECT_EQ(rows[0].status, lorvo_db::RecordingStatus::waiting);

  const auto lines = linesSinceMark();
  const std::string path = recorders->starts().back().path;
  // The timed lines read 0 ms because the simulated clock does not move during the read or the
  // upload.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Recording stopped, path: " + path, "File reading took: 0 ms",
                       "Transcript creation took: 0 ms", "Recording duration: 0:00:01.050000"}));
  for (const auto &line : lines) {
    EXPECT_EQ(line.find("Guten Morgen"), std::string::npos) << "no line carries the transcript";
  }
}

TEST_F(DictationRecordingControllerTest, TheTimingRulesOfAStop) {
  // Each case starts, lets the given time pass and stops, with or without a key-up.
  struct Case {
    const char *what;
    bool keyUp;
    std::chrono::milliseconds elapsed;
    enum { keepsRecording, tooShort, transcribed } outcome;
  };
  // The cases place the thresholds at 150 ms for a key-up tap and at 250 ms for the shortest
  // recording kept.
  const Case cases[] = {
      {"key-up at 149 ms", true, 149ms, Case::keepsRecording},
      {"key-up at 150 ms", true, 150ms, Case::tooShort},
      {"key-up at 249 ms", true, 249ms, Case::tooShort},
      {"button at 100 ms", false, 100ms, Case::tooShort},
      {"button at 249 ms", false, 249ms, Case::tooShort},
      {"key-up at 250 ms", true, 250ms, Case::transcribed},
      {"button at 250 ms", false, 250ms, Case::transcribed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh controller; the backend and database are shared, hence the counts
    // taken before the case.
    auto controller = makeController();
    const std::size_t uploadsBefore = backend.requestsTo(dev_backend::paths::kTranscribe).size();
    const std::size_t rowsBefore = storedRecordings().size();
    start(*controller);
    clock->advance(c.elapsed);
    markLines();
    stop(*controller, c.keyUp);
    const std::size_t uploads =
        backend.requestsTo(dev_backend::paths::kTranscribe).size() - uploadsBefore;
    switch (c.outcome) {
    case Case::keepsRecording:
      EXPECT_TRUE(printed("Stopping recording measured as single key event"));
      EXPECT_TRUE(controller->dictationController().isRecording.value());
      EXPECT_EQ(controller->status.value(), Status::recording);
      // The tap toggled: the next stop ends the recording.
      clock->advance(200ms);
      // 149 ms plus 200 ms is past both thresholds, so this key-up transcribes.
      stop(*controller, true);
      EXPECT_EQ(controller->status.value(), Status::finished);
      break;
    case Case::tooShort:
      EXPECT_EQ(controller->status.value(), Status::error);
      EXPECT_TRUE(std::dynamic_pointer_cast<const RecordingTooShortTranscribeError>(
          controller->transcriptionError.value()));
      EXPECT_EQ(uploads, 0u);
      EXPECT_EQ(storedRecordings().size(), rowsBefore);
      EXPECT_FALSE(controller->startBlocked());
      EXPECT_FALSE(controller->dictationController().isRecording.value());
      EXPECT_FALSE(controller->currentRecording());
      EXPECT_TRUE(QFile::exists(QString::fromStdString(recorders->starts().back().path)))
          << "the file stays";
      // The new start clears the error. The recording is then ended directly on the recorder, so
      // nothing is uploaded or stored.
      start(*controller);
      EXPECT_EQ(controller->transcriptionError.value(), nullptr) << "a new dictation clears it";
      runTask(controller->dictationController().recorder().stop());
      controller->dictationController().clear();
      break;
    case Case::transcribed:
      EXPECT_EQ(controller->status.value(), Status::finished);
      EXPECT_EQ(uploads, 1u);
      EXPECT_EQ(storedRecordings().size(), rowsBefore + 1);
      break;
    }
    // A too-short stop shows no toast: the home page explains it through transcriptionError.
    EXPECT_TRUE(toastTitles().empty());
  }
}

TEST_F(DictationRecordingControllerTest, GuardsDropTriggersWithTheirLine) {
  auto controller = makeController();
  markLines();
  // On an idle controller the stop has nothing to end.
  stop(*controller);
  EXPECT_TRUE(printed("No recording in progress, cannot stop recording"));

  // While the recorder is still starting a second start is blocked (a stop is kept: see
  // AStopDuringASlowStartTakesEffectOnceTheRecorderHasStarted).
  recorders->holdStarts(true);
  // The held start keeps the phase at starting.
  auto starting = controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt);
  drainEvents();
  markLines();
  // startBlocked refuses this start before it reaches the recorder.
  runTask(controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt));
  EXPECT_TRUE(printed("Start recording is blocked"));
  recorders->releaseStarts();
  recorders->holdStarts(false);
  runTask(std::move(starting));
  EXPECT_EQ(controller->status.value(), Status::recording);
  EXPECT_EQ(recorders->starts().size(), 1u);

  // While a stop waits for the recorder: another stop and a start are refused.
  clock->advance(1s);
  recorders->holdStops(true);
  auto stopping = controller->stopRecording();
  // The pause passes, so finishRecording waits at the held recorder stop in the stopping phase.
  clock->advance(DictationRecordingController::kStopPause);
  drainEvents();
  markLines();
  // Refused at once, without waiting.
  runTask(controller->stopRecording());
  EXPECT_TRUE(printed("Cant stop, Stop recording is blocked"));
  runTask(controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt));
  EXPECT_TRUE(printed("Start recording is blocked"));
  finishHeldStop(std::move(stopping));
  // Once released, the first stop still ends normally.
  EXPECT_EQ(controller->status.value(), Status::finished);
  EXPECT_EQ(recorders->starts().size(), 1u) << "no start reached the recorder meanwhile";
}

TEST_F(DictationRecordingControllerTest, ADictationGoesThroughItsPhasesInOrder) {
  using Phase = DictationPhase;
  auto controller = makeController();
  // A new controller starts idle.
  EXPECT_EQ(controller->phase(), Phase::idle);

  recorders->holdStarts(true);
  auto starting = controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt);
  drainEvents();
  EXPECT_EQ(controller->phase(), Phase::starting);
  // startPending reports the start that a stop would wait for.
  EXPECT_TRUE(controller->startPending());
  recorders->releaseStarts();
  recorders->holdStarts(false);
  runTask(std::move(starting));
  EXPECT_EQ(controller->phase(), Phase::recording);

  clock->advance(1s);
  recorders->holdStops(true);
  auto stopping = controller->stopRecording();
  // Stopping is set before the stop's first await, so it shows without draining events.
  EXPECT_EQ(controller->phase(), Phase::stopping);
  clock->advance(DictationRecordingController::kStopPause);
  drainEvents();
  // The phase is still stopping while the recorder's stop is held after the pause.
  EXPECT_EQ(controller->phase(), Phase::stopping);
  holdNextTranscript();
  recorders->releaseStops();
  recorders->holdStops(false);
  waitForHeldTranscript();
  // With the transcript held, the phase is processing and the status is converting, and neither
  // starts nor stops are blocked.
  EXPECT_EQ(controller->phase(), Phase::processing);
  EXPECT_EQ(controller->status.value(), Status::converting);
  EXPECT_FALSE(controller->startBlocked());
  EXPECT_FALSE(controller->stopBlocked());
  releaseTranscript();
  runTask(std::move(stopping));
  // Releasing the reply lets store and endProcessing run, leaving the phase idle.
  EXPECT_EQ(controller->phase(), Phase::idle);
  EXPECT_EQ(controller->status.value(), Status::finished);
  EXPECT_EQ(storedRecordings().size(), 1u);
}

TEST_F(DictationRecordingControllerTest, ADictationStartedDuringTheLastOnesUploadKeepsItsPhase) {
  auto controller = makeController();
  start(*controller);
  clock->advance(1s);
  holdNextTranscript();
  auto first = controller->stopRecording();
  clock->advance(DictationRecordingController::kStopPause);
  waitForHeldTranscript();
  ASSERT_EQ(controller->phase(), DictationPhase::processing);

  // The press during the upload starts the next dictation at once.
  start(*controller);
  // Processing accepts a start, which becomes dictation number two.
  EXPECT_EQ(controller->phase(), DictationPhase::recording);
  EXPECT_EQ(recorders->starts().size(), 2u);

  // The first dictation ends while the second records: the second is left recording.
  releaseTranscript();
  runTask(std::move(first));
  EXPECT_EQ(storedRecordings().size(), 1u);
  // endProcessing of the first dictation sees a newer counter and leaves recording alone.
  EXPECT_EQ(controller->phase(), DictationPhase::recording);
  EXPECT_TRUE(controller->dictationController().isRecording.value());

  clock->advance(1s);
  markLines();
  stop(*controller);
  // The second stop finds its recording: the end of the first dictation took nothing from it.
  EXPECT_FALSE(printed("No recording in progress, cannot stop recording"));
  EXPECT_EQ(controller->phase(), DictationPhase::idle);
  EXPECT_EQ(controller->status.value(), Status::finished);
  EXPECT_EQ(storedRecordings().size(), 2u);
  EXPECT_TRUE(toastTitles().empty());
}

TEST_F(DictationRecordingControllerTest, ASecondStopWhileATooShortRecordingStopsFindsNothing) {
  auto controller = makeController();
  auto stopping = beginTooShortStopWithTheRecorderHeld(*controller);
  // Discarding is neither stopping nor recording.
  EXPECT_EQ(controller->phase(), DictationPhase::discarding);
  markLines();
  // The second stop falls through to the no-recording line without waiting.
  runTask(controller->stopRecording());
  EXPECT_EQ(linesSinceMark(),
            std::vector<std::string>{"No recording in progress, cannot stop recording"});
  finishHeldStop(std::move(stopping));
  EXPECT_EQ(controller->phase(), DictationPhase::idle);
  EXPECT_EQ(controller->status.value(), Status::error);
  // Only the first stop reached the recorder.
  EXPECT_EQ(recorders->stopCount(), 1);
}

TEST_F(DictationRecordingControllerTest, AStartWhileATooShortRecordingStopsIsRefused) {
  auto controller = makeController();
  auto stopping = beginTooShortStopWithTheRecorderHeld(*controller);
  EXPECT_EQ(controller->status.value(), Status::error);
  markLines();
  // Discarding is a busy phase, so the recorder sees no second start.
  runTask(controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt));
  EXPECT_TRUE(printed("Start recording is blocked"));
  EXPECT_EQ(recorders->starts().size(), 1u);
  finishHeldStop(std::move(stopping));
  // Once the recorder has stopped, a new dictation starts at once.
  start(*controller);
  // After finishHeldStop the phase is idle, and a start goes through.
  EXPECT_EQ(controller->status.value(), Status::recording);
  EXPECT_EQ(recorders->starts().size(), 2u);
}

TEST_F(DictationRecordingControllerTest, ATooShortStopWhoseRecorderFailsOnlyPrintsTheFailure) {
  auto controller = makeController();
  start(*controller);
  clock->advance(100ms);
  // The failure hits the recorder stop on the discard path.
  recorders->failNextStop("Writing the recording failed: No space left on device");
  markLines();
  stop(*controller);
  // The failure is only printed: there is no toast, and the status is the discard's error.
  EXPECT_TRUE(
      printed("Error stopping recording: Writing the recording failed: No space left on device"));
  EXPECT_EQ(controller->status.value(), Status::error);
  EXPECT_TRUE(toastTitles().empty());
  EXPECT_FALSE(controller->startBlocked());
  // The flag dropped before the recorder's stop was awaited.
  EXPECT_FALSE(controller->dictationController().isRecording.value());
}

TEST_F(DictationRecordingControllerTest, EachStartBeginsANewLevelList) {
  auto controller = makeController();
  start(*controller);
  clock->advance(300ms);
  drainEvents();
  ASSERT_TRUE(controller->levels.value());
  // 300 ms at 75 ms per reading gives 4 levels.
  EXPECT_EQ(controller->levels.value()->size(), 4u);
  stop(*controller);
  start(*controller);
  // The levels are cleared to nullopt at the start, before any reading.
  EXPECT_FALSE(controller->levels.value()) << "cleared at the start";
  clock->advance(75ms);
  drainEvents();
  ASSERT_TRUE(controller->levels.value());
  EXPECT_EQ(controller->levels.value()->size(), 1u);
}

TEST_F(DictationRecordingControllerTest, AFailedStartShowsAStayingToastAndResetsTheRecorder) {
  auto controller = makeController();
  recorders->failNextStart("No audio input device is available");
  markLines();
  start(*controller);
  drainEvents();
  // A failed start shows as a line and a toast with the bare message.
  EXPECT_TRUE(printed("Error starting recording: No audio input device is available"));
  ASSERT_EQ(toastRoot->toasts().size(), 1u);
  const auto *toast = toastRoot->toasts()[0];
  EXPECT_EQ(toast->title(), "Error starting recording");
  EXPECT_EQ(toast->subtitle(), QString("No audio input device is available"));
  EXPECT_EQ(toast->type(), zorpa_components::ToastType::error);
  EXPECT_EQ(toast->autoCloseDuration(), std::nullopt) << "stays until dismissed";
  // Status stays initial, as it was set before the recorder was asked.
  EXPECT_EQ(controller->status.value(), Status::initial);
  EXPECT_FALSE(controller->startBlocked());
  EXPECT_FALSE(controller->currentRecording());
  // resetRecorder leads to a second recorder instance.
  EXPECT_EQ(recorders->createdCount(), 2) << "a fresh recorder instance";
  // A new start works at once, on the new recorder.
  start(*controller);
  EXPECT_EQ(controller->status.value(), Status::recording);
}

TEST_F(DictationRecordingControllerTest, FailuresDuringTheStopShowTheErrorToastAndStoreNothing) {
  struct Case {
    const char *what;
    std::function<void()> script;
    std::string message;
    bool toast;
  };
  // A stop can fail in four places: the recorder's stop, a missing file, the upload, and the
  // duration measured in store after delivery. A missing path gets no toast because
  // finishRecording returns nullopt instead of throwing.
  const Case cases[] = {
      {"recorder stop",
       [&] { recorders->failNextStop("Writing the recording failed: No space left on device"); },
       "Writing the recording failed: No space left on device", true},
      {"no file", [&] { recorders->stopNextWithoutFile(); }, "Recording stopped but path is null",
       false},
      {"upload refused",
       [&] {
         backend.scriptNext(dev_backend::paths::kTranscribe, {500, "Internal Server Error"});
       },
       "Exception: Failed to create transcript: Internal Server Error", true},
      {"duration unreadable",
       [&] { players->script().nextFailure = "The audio data cannot be read: Invalid data"; },
       "The audio data cannot be read: Invalid data", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The last case's toasts are dismissed so that the count starts at zero.
    dismissToasts();
    auto controller = makeController();
    const std::size_t rowsBefore = storedRecordings().size();
    start(*controller);
    clock->advance(1s);
    c.script();
    markLines();
    stop(*controller);
    EXPECT_EQ(controller->status.value(), Status::error);
    // The bare error text from errorText, with no prefix added.
    EXPECT_TRUE(printed(c.message)) << "the bare error";
    EXPECT_EQ(storedRecordings().size(), rowsBefore);
    EXPECT_FALSE(controller->startBlocked());
    EXPECT_FALSE(controller->stopBlocked());
    EXPECT_FALSE(controller->dictationController().isRecording.value());
    // The recording stays on disk whenever one was written.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(recorders->starts().back().path)) ||
                std::string(c.what) == "no file")
        << "the recorded file stays";
    if (c.toast) {
      ASSERT_EQ(toastRoot->toasts().size(), 1u);
      const auto *toast = toastRoot->toasts()[0];
      EXPECT_EQ(toast->title(), "Error during recording");
      EXPECT_EQ(toast->subtitle(), QString::fromStdString(c.message));
      // Stop failures close by themselves, here after 3 s.
      EXPECT_EQ(toast->autoCloseDuration(), std::optional<runtime::Clock::Duration>(3s));
    } else {
      EXPECT_TRUE(toastTitles().empty());
    }
    // The next dictation starts at once.
    start(*controller);
    // Each failure leaves the controller ready. This recording is then ended directly on the
    // recorder.
    EXPECT_EQ(controller->status.value(), Status::recording);
    runTask(controller->dictationController().recorder().stop());
    controller->dictationController().clear();
  }
}

TEST_F(DictationRecordingControllerTest,
       AStopDuringASlowStartTakesEffectOnceTheRecorderHasStarted) {
  struct Case {
    const char *what;
    bool keyUp;
    // From the start's request to the stop, and to the recorder having started.
    std::chrono::milliseconds pressed;
    std::chrono::milliseconds startTakes;
    enum { tooShort, keepsRecording, transcribed, startFails } outcome;
  };
  // Worked cases: a stop 500 ms into a 600 ms start is no tap, but it resumes with the stopwatch
  // at zero, so it is too short. A 100 ms key-up is a tap, and recording goes on. A 1 s press with
  // a 600 ms start leaves 400 ms recorded, past the minimum.
  const Case cases[] = {
      {"key-up 500 ms into a 600 ms start", true, 500ms, 600ms, Case::tooShort},
      {"button 100 ms into a 600 ms start", false, 100ms, 600ms, Case::tooShort},
      {"tap of 100 ms during a 600 ms start", true, 100ms, 600ms, Case::keepsRecording},
      // A tap is judged on the press, not on the time since the recorder started.
      {"key-up 160 ms after the press, 60 ms after a slow start", true, 160ms, 100ms,
       Case::tooShort},
      {"key-up 1 s after the press, 400 ms after a slow start", true, 1000ms, 600ms,
       Case::transcribed},
      {"key-up during a start that fails", true, 500ms, 600ms, Case::startFails},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    dismissToasts();
    auto controller = makeController();
    const int stopsBefore = recorders->stopCount();
    const std::size_t uploadsBefore = backend.requestsTo(dev_backend::paths::kTranscribe).size();
    // The failure is set before the start, so the start fails when it is released.
    if (c.outcome == Case::startFails) {
      recorders->failNextStart("The input device delivers no audio");
    }
    recorders->holdStarts(true);
    auto starting = controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt);
    drainEvents();
    EXPECT_TRUE(controller->startPending());
    markLines();
    // The stop comes before the start finishes, so it waits on startSettled_.
    if (c.pressed < c.startTakes) {
      clock->advance(c.pressed);
      auto stopping = controller->stopRecording(c.keyUp);
      drainEvents();
      // The waiting stop prints nothing and does not reach the recorder.
      EXPECT_TRUE(linesSinceMark().empty()) << "the stop waits without a word";
      EXPECT_EQ(recorders->stopCount(), stopsBefore);
      clock->advance(c.startTakes - c.pressed);
      // releaseStarts returns how many held starts it let go.
      EXPECT_EQ(recorders->releaseStarts(), 1);
      recorders->holdStarts(false);
      runTask(std::move(starting));
      // The stop resumes once the start has settled.
      runTask(std::move(stopping));
    } else {
      // Otherwise the start completes first and an ordinary stop follows.
      clock->advance(c.startTakes);
      EXPECT_EQ(recorders->releaseStarts(), 1);
      recorders->holdStarts(false);
      runTask(std::move(starting));
      clock->advance(c.pressed - c.startTakes);
      stop(*controller, c.keyUp);
    }
    drainEvents();
    // startPending is false once the start has settled, whatever the outcome.
    EXPECT_FALSE(controller->startPending());
    const std::size_t uploads =
        backend.requestsTo(dev_backend::paths::kTranscribe).size() - uploadsBefore;
    switch (c.outcome) {
    case Case::tooShort:
      EXPECT_EQ(controller->status.value(), Status::error);
      EXPECT_TRUE(std::dynamic_pointer_cast<const RecordingTooShortTranscribeError>(
          controller->transcriptionError.value()));
      // Discarding stopped the microphone exactly once.
      EXPECT_EQ(recorders->stopCount(), stopsBefore + 1) << "the microphone was stopped";
      EXPECT_FALSE(recorders->lastRecorder()->isRecording());
      EXPECT_FALSE(controller->dictationController().isRecording.value());
      EXPECT_FALSE(controller->startBlocked());
      EXPECT_EQ(uploads, 0u);
      break;
    case Case::keepsRecording:
      EXPECT_TRUE(printed("Stopping recording measured as single key event"));
      EXPECT_EQ(controller->status.value(), Status::recording);
      EXPECT_TRUE(recorders->lastRecorder()->isRecording());
      // The tap toggled: the next stop ends the recording.
      clock->advance(1s);
      // One second after a tap-kept recording is past both thresholds.
      stop(*controller, true);
      EXPECT_EQ(controller->status.value(), Status::finished);
      EXPECT_EQ(backend.requestsTo(dev_backend::paths::kTranscribe).size(), uploadsBefore + 1);
      break;
    case Case::transcribed:
      EXPECT_EQ(controller->status.value(), Status::finished);
      EXPECT_EQ(uploads, 1u);
      break;
    case Case::startFails:
      // The waiting stop finds idle after the failed start.
      EXPECT_TRUE(printed("No recording in progress, cannot stop recording"));
      EXPECT_EQ(toastTitles(), (std::vector<QString>{"Error starting recording"}));
      // There was nothing to stop: the recorder never started.
      EXPECT_EQ(recorders->stopCount(), stopsBefore);
      EXPECT_FALSE(controller->startBlocked());
      break;
    }
  }
}

TEST_F(DictationRecordingControllerTest, ARecordingThatEndsByItselfIsToldAndTranscribed) {
  struct Case {
    const char *what;
    std::chrono::milliseconds recorded;
    std::function<void()> interrupt;
    std::string message;
    bool transcribed;
  };
  // Two interruptions after one second are transcribed with what was captured; one after 100 ms is
  // too short.
  const Case cases[] = {
      {"input device gone", 1s, [&] { recorders->loseDevice(); },
       "The input device went away during the recording", true},
      {"disk full", 1s,
       [&] { recorders->failWriting("Writing the recording failed: No space left on device"); },
       "Writing the recording failed: No space left on device", true},
      {"input device gone after 100 ms", 100ms, [&] { recorders->loseDevice(); },
       "The input device went away during the recording", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    dismissToasts();
    typefill->pasted.clear();
    backend.clearLog();
    const std::size_t rowsBefore = storedRecordings().size();
    auto controller = makeController();
    start(*controller);
    clock->advance(c.recorded);
    // The simulated recorder reports the interruption; onInterrupted shows the toast and starts
    // stopRecording(false) without awaiting it.
    c.interrupt();
    drainEvents();
    ASSERT_EQ(toastRoot->toasts().size(), 1u) << "told when it happens";
    const auto *toast = toastRoot->toasts()[0];
    EXPECT_EQ(toast->title(), "Recording ended early");
    EXPECT_EQ(toast->subtitle(), QString::fromStdString(c.message));
    EXPECT_EQ(toast->autoCloseDuration(), std::nullopt) << "stays until dismissed";
    // The dictation stops by itself, long before the user lets go of the key.
    clock->advance(DictationRecordingController::kStopPause);
    // The stop runs unawaited, so the test waits for its end state.
    ASSERT_TRUE(testing_support::waitUntil([&] {
      return controller->status.value() == (c.transcribed ? Status::finished : Status::error) &&
             !controller->startBlocked();
    }));
    EXPECT_FALSE(controller->dictationController().isRecording.value());
    const auto uploads = backend.requestsTo(dev_backend::paths::kTranscribe);
    if (c.transcribed) {
      ASSERT_EQ(uploads.size(), 1u);
      const std::int64_t samples = c.recorded.count() * 16; // 16 kHz
      // Example: one second is 16000 samples, so 32044 bytes; the stop pause adds nothing because
      // the recorder had already ended.
      EXPECT_EQ(uploads[0].parts.back().data.size(), 44 + 2 * samples)
          << "what was captured until the interruption, nothing after it";
      EXPECT_EQ(typefill->pasted, (std::vector<std::string>{"Guten Morgen"}));
      // The row is stored after the delivery, by the database's own thread.
      EXPECT_TRUE(
          testing_support::waitUntil([&] { return storedRecordings().size() == rowsBefore + 1; }));
    } else {
      // 100 ms is under the minimum, so the interrupted stop discards the recording.
      EXPECT_TRUE(uploads.empty()) << "too short to transcribe";
      EXPECT_EQ(storedRecordings().size(), rowsBefore);
    }
    // The key release that follows finds nothing to stop and changes nothing.
    markLines();
    const Status before = controller->status.value();
    // The stop finds the idle phase.
    stop(*controller, true);
    EXPECT_TRUE(printed("No recording in progress, cannot stop recording"));
    EXPECT_EQ(controller->status.value(), before);
    // No further toast appears.
    EXPECT_EQ(toastRoot->toasts().size(), 1u);
  }
}

TEST_F(DictationRecordingControllerTest, AFailedInsertShowsTheErrorToast) {
  session.id = lorvo_db::AppSessionId{9999}; // no such application session
  auto controller = makeController();
  start(*controller);
  clock->advance(1s);
  // The insert rejects the unknown session, so the stop reports a failure.
  stop(*controller);
  EXPECT_EQ(controller->status.value(), Status::error);
  EXPECT_EQ(toastTitles(), (std::vector<QString>{"Error during recording"}));
  EXPECT_TRUE(storedRecordings().empty());
  EXPECT_EQ(typefill->pasted.size(), 1u) << "delivered before the row failed";
}

TEST_F(DictationRecordingControllerTest, DeliveryFollowsTheAutoPasteSetting) {
  struct Case {
    lorvo_db::AutoPasteType type;
    std::size_t pasted;
    std::size_t typed;
    bool clipboard;
  };
  // cursorViaClipboard pastes, cursorLegacy types, clipboard writes the pasteboard, and none
  // delivers nothing; every mode stores a row.
  const Case cases[] = {
      {lorvo_db::AutoPasteType::cursorViaClipboard, 1, 0, false},
      {lorvo_db::AutoPasteType::cursorLegacy, 0, 1, false},
      {lorvo_db::AutoPasteType::clipboard, 0, 0, true},
      {lorvo_db::AutoPasteType::none, 0, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(lorvo_db::toString(c.type).toStdString());
    typefill->pasted.clear();
    typefill->typed.clear();
    // A known earlier value shows whether the pasteboard was written.
    simulated.pasteboard->setString("vorher");
    changeSettings({.autoPasteType = c.type});
    const std::size_t rowsBefore = storedRecordings().size();
    auto controller = makeController();
    start(*controller);
    clock->advance(1s);
    stop(*controller);
    EXPECT_EQ(typefill->pasted.size(), c.pasted);
    EXPECT_EQ(typefill->typed.size(), c.typed);
    EXPECT_EQ(simulated.pasteboard->string(), c.clipboard ? "Guten Morgen" : "vorher");
    EXPECT_EQ(storedRecordings().size(), rowsBefore + 1) << "stored in every mode";
  }
}

// "Clipboard only" that the clipboard refuses, or with no clipboard service, says so in a line and
// a toast; the transcript is stored all the same.
TEST_F(DictationRecordingControllerTest, AClipboardThatTakesNothingShowsItsToastAndTheRowIsStored) {
  struct Case {
    const char *name;
    bool removeService;
    std::string line;
  };
  const Case cases[] = {
      {"refused", false, "Error pasting text: the clipboard refused the text"},
      {"no service", true, "Error pasting text: no pasteboard service is installed"},
  };
  // The pasteboard refuses strings in both cases.
  changeSettings({.autoPasteType = lorvo_db::AutoPasteType::clipboard});
  simulated.pasteboard->setString("vorher");
  simulated.pasteboard->setRefusesStrings(true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dismissToasts();
    // The second case also removes the pasteboard service; the refusal setting from the first case
    // stays.
    if (c.removeService) {
      engine::ServiceRegistry::global().remove<platform::PasteboardPlatform>();
    }
    const std::size_t rowsBefore = storedRecordings().size();
    auto controller = makeController();
    start(*controller);
    clock->advance(1s);
    markLines();
    stop(*controller);
    EXPECT_TRUE(printed(c.line));
    EXPECT_EQ(toastTitles(), (std::vector<QString>{"Error pasting text"}));
    // Paste errors leave the status at finished.
    EXPECT_EQ(controller->status.value(), Status::finished);
    EXPECT_EQ(storedRecordings().size(), rowsBefore + 1);
    // The old clipboard contents remain.
    EXPECT_EQ(simulated.pasteboard->string(), "vorher");
  }
}

// The program in front did not take the paste (the delivery answers false): the error toast says
// that the text is on the clipboard, and it is there; the row is stored as usual.
TEST_F(DictationRecordingControllerTest, APasteThatWasNotTakenShowsItsToastAndLeavesTheText) {
  simulated.pasteboard->setString("vorher");
  // The simulated delivery answers false.
  typefill->pasteTaken = false;
  auto controller = makeController();
  start(*controller);
  clock->advance(1s);
  markLines();
  stop(*controller);
  // The toast comes from reportUntakenPaste after the stop has returned, hence the wait.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !toastRoot->toasts().empty(); }));
  ASSERT_EQ(toastRoot->toasts().size(), 1u);
  const auto *toast = toastRoot->toasts()[0];
  EXPECT_EQ(toast->title(), "Error pasting text");
  EXPECT_EQ(toast->subtitle(), "Der Text liegt in der Zwischenablage.");
  EXPECT_TRUE(printed("Error pasting text: the paste was not taken"));
  // reportUntakenPaste put the transcript on the clipboard.
  EXPECT_EQ(simulated.pasteboard->string(), "Guten Morgen");
  EXPECT_EQ(typefill->pasted, (std::vector<std::string>{"Guten Morgen"}));
  EXPECT_EQ(controller->status.value(), Status::finished);
  // Storage may finish after the toast.
  EXPECT_TRUE(testing_support::waitUntil([&] { return storedRecordings().size() == 1u; }));
  // No printed line may carry the transcript.
  for (const std::string &line : linesSinceMark()) {
    EXPECT_EQ(line.find("Guten Morgen"), std::string::npos) << line;
  }
}

TEST_F(DictationRecordingControllerTest, APasteThatCannotStartShowsItsToastAndTheRowIsStored) {
  // No way to the host in this test.
  engine::ServiceRegistry::global().remove<typefill::TypefillPlatform>();
  auto controller = makeController();
  start(*controller);
  clock->advance(1s);
  markLines();
  stop(*controller);
  // With no typefill platform the delivery fails to start, and autoPasteText catches that as a
  // paste error.
  EXPECT_TRUE(printed("Error pasting text: typefill: no application messenger is installed"));
  EXPECT_EQ(toastTitles(), (std::vector<QString>{"Error pasting text"}));
  EXPECT_EQ(controller->status.value(), Status::finished);
  // The row is stored anyway.
  EXPECT_EQ(storedRecordings().size(), 1u);
}

TEST_F(DictationRecordingControllerTest, TheRequestFollowsLanguageAndPostProcessingSettings) {
  struct Case {
    lorvo_db::LanguageMode language;
    bool postProcessing;
    QByteArray languageField;
    QByteArray postProcessingField;
  };
  // The german mode sends "de"; the mode all sends no language part, which reads back as the
  // sentinel.
  const Case cases[] = {
      {lorvo_db::LanguageMode::german, true, "de", "true"},
      {lorvo_db::LanguageMode::all, false, "<absent>", "false"},
  };
  for (const auto &c : cases) {
    changeSettings({.languageMode = c.language, .enablePostProcessing = c.postProcessing});
    // The log is cleared so that the single upload belongs to this case.
    backend.clearLog();
    auto controller = makeController();
    start(*controller);
    clock->advance(1s);
    stop(*controller);
    const auto uploads = backend.requestsTo(dev_backend::paths::kTranscribe);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(partValue(uploads[0], "language"), c.languageField);
    EXPECT_EQ(partValue(uploads[0], "enable_postprocessing"), c.postProcessingField);
  }
}

TEST_F(DictationRecordingControllerTest, AMissingFileIsAClearError) {
  const std::string missing =
      folder.filePath("recording_file_store/recordings/x.m4a").toStdString();
  try {
    // getRecordingBytes is static and needs no controller.
    runTask(DictationController::getRecordingBytes(missing));
    ADD_FAILURE() << "a missing file was read";
  } catch (const std::exception &error) {
    // The thrown text carries the full path.
    EXPECT_EQ(std::string(error.what()), "Recording file does not exist at " + missing);
  }
}

TEST_F(DictationRecordingControllerTest, DroppingTheControllerEndsItsWorkQuietly) {
  auto controller = makeController();
  recorders->holdStarts(true);
  auto starting = controller->startRecording(lorvo_db::RecordingId::generate(), std::nullopt);
  drainEvents();
  // The controller is destroyed while its start waits at the recorder.
  controller.reset();
  recorders->releaseStarts();
  runTask(std::move(starting)); // resumes after the owner is gone; ASan watches
  // The resumed start finds the weak pointer expired and returns before touching members, so no
  // toast appears.
  EXPECT_TRUE(toastTitles().empty());
}

} // namespace
} // namespace lorvo_app::testing
