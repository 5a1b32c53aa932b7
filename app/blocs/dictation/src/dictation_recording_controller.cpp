/*
 * Runs each dictation from the key press to a stored row through a phase machine held in phase_. A
 * start asks the recorder for an aacLc file and publishes levels. A stop takes one of three paths:
 * it ignores a tap; it discards a recording shorter than the minimum; or it pauses, stops the
 * recorder, reads the file, uploads it for a transcript, delivers the text by the auto-paste
 * setting and inserts a database row. Each coroutine takes a weak_ptr first and returns after an
 * await once the controller is gone. The dictation_ counter and the startSettled_ one-shot tie
 * late work and waiting stops to the right dictation.
 */
#include "blocs/dictation/dictation_recording_controller.h"

#include "dictation_logging.h"
#include "lorvo_db/recordings_table_companion.h"
#include "lorvo_server_gateway/backend_manual_gateway.h"
#include "runtime/freed_memory.h"
#include "runtime/tasks.h"
#include "zorpa_utils/errors.h"

#include <exception>

namespace lorvo_app {

namespace {

using lorvo_db::RecordingFileType;
using zorpa_components::ToastType;

// The text of an error as the toasts and printed lines show it.
std::string errorText(std::exception_ptr error) {
  // Rethrowing is how the exception's type is told apart: an upload error gives its own toString,
  // other standard exceptions give what(), and anything else gives "unknown error".
  try {
    std::rethrow_exception(error);
  } catch (const lorvo_server::BackendUploadError &upload) {
    return upload.toString();
  } catch (const std::exception &failure) {
    return failure.what();
  } catch (...) {
    return "unknown error";
  }
}

void print(const std::string &line) {
  qCInfo(lcDictation).noquote() << QString::fromStdString(line);
}

std::string millisecondsSince(const runtime::Clock &clock, runtime::Clock::SteadyTime start) {
  // The result is in whole milliseconds, truncated; with the tests' simulated clock standing
  // still, the lines read "0 ms".
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.steadyNow() - start).count());
}

} // namespace

DictationRecordingController::DictationRecordingController(
    std::shared_ptr<lorvo_db::AppDatabase> database, lorvo_db::AppSession session,
    std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc,
    std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc,
    std::shared_ptr<lorvo_db::RecordingFileStore> fileStore,
    std::shared_ptr<DictationToasts> toasts, DictationEnvironment environment)
    : database_(std::move(database)), session_(std::move(session)),
      settingsBloc_(std::move(settingsBloc)), backendBloc_(std::move(backendBloc)),
      fileStore_(std::move(fileStore)), toasts_(std::move(toasts)),
      delivery_(std::move(environment.delivery)), clock_(environment.clock),
      dictationController_(DictationController::create(std::move(environment.recorder), clock_)) {
  // Not awaited: the folder is created while the controller is already usable.
  runtime::fireAndForget(fileStore_->createDirectory(), "creating the recordings folder");
}

bool DictationRecordingController::startBlocked() const {
  // Starts are refused while the recorder is busy. Processing stays open so that a new dictation
  // can begin during the previous upload.
  switch (phase_) {
  case DictationPhase::starting:
  case DictationPhase::recording:
  case DictationPhase::discarding:
  case DictationPhase::stopping:
    return true;
  case DictationPhase::idle:
  case DictationPhase::processing:
    return false;
  }
  return false;
}

void DictationRecordingController::clearValues() {
  // Status returns to initial here, which is why a finished dictation's statuses show initial
  // between loadingData and converting.
  current_.reset();
  status.add(DictationRecordingStatus::initial);
  dictationController_->clear();
}

void DictationRecordingController::preWarmAudioInput(
    const std::optional<platform::AudioInputDevice> &) {}

// The level list itself stays; subscribeLevels clears it at the next recording.
void DictationRecordingController::cancelLevels() {
  levelSubscription_.cancel();
  levelStream_.reset();
  interruptionSubscription_.cancel();
}

void DictationRecordingController::subscribeLevels() {
  // A fresh list and calculator for each recording keep the levels of two recordings apart. Each
  // reading appends one level and republishes the whole list.
  levelList_.clear();
  calculator_.emplace(-60.0, 200);
  levelStream_ = dictationController_->recorder().streamAmplitude(kLevelInterval);
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  levelSubscription_ = levelStream_->listen(listening_, [weak](const platform::Amplitude &reading) {
    // The weak capture lets a reading that arrives after destruction do nothing.
    auto self = weak.lock();
    if (!self || !self->calculator_) {
      return;
    }
    self->levelList_.push_back(self->calculator_->addValue(reading.current));
    self->levels.add(self->levelList_);
  });
}

// Unlike a failed start, this does not reset the recorder, and status keeps whatever
// reportStopFailure set.
void DictationRecordingController::clearAfterFailure() {
  current_.reset();
  phase_ = DictationPhase::idle;
  dictationController_->clear();
  cancelLevels();
}

QCoro::Task<> DictationRecordingController::startRecording(
    lorvo_db::RecordingId id, std::optional<platform::AudioInputDevice> inputDevice) {
  if (startBlocked()) {
    print("Start recording is blocked");
    co_return;
  }
  if (dictationController_->isRecording.value()) {
    print("Already recording, cannot start a new recording");
    co_return;
  }
  phase_ = DictationPhase::starting;
  // A new number marks a new dictation, so endProcessing from an earlier dictation leaves this
  // one's phase alone.
  ++dictation_;
  // The tap rule in stopRecording measures from this request, before the recorder has started.
  requestedAt_ = clock_->steadyNow();
  // However the start ends, the stops that came while it waited for the recorder go on then.
  const engine::OneShotResult<void> settled;
  startSettled_ = settled;
  // A local object settles the one-shot, not the member, so it still runs on the early return
  // after destruction and when the start throws.
  struct SettleOnExit {
    engine::OneShotResult<void> settled;
    ~SettleOnExit() { settled.complete(); }
  } settleOnExit{settled};
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  std::exception_ptr failure;
  try {
    // The level display empties until this recording's first reading.
    levels.add(std::nullopt);
    // The home page explains the latest dictation only.
    transcriptionError.add(nullptr);
    // The old subscriptions end before the new ones begin, so the previous recording's readings
    // and interruptions cannot reach this one.
    cancelLevels();
    current_ = id;
    status.add(DictationRecordingStatus::initial);
    // Listened to before the start, so that no interruption of this recording goes unheard.
    interruptionSubscription_ = dictationController_->recorder().interruptions().listen(
        listening_, [weak, id](const platform::RecordingInterruption &interruption) {
          if (auto self = weak.lock()) {
            self->onInterrupted(id, interruption);
          }
        });
    // The file is named by the recording id; the tests find it as recordings/<id>.m4a under the
    // store's folder.
    const std::string path = fileStore_->getRecordingPath({*current_, RecordingFileType::aacLc});
    auto starting = dictationController_->startRecording(path, platform::AudioEncoder::aacLc,
                                                         std::move(inputDevice));
    co_await std::move(starting);
    if (weak.expired()) {
      co_return;
    }
    // This is cleared before the phase changes: stops that already wait keep their own copy, and
    // later stops see recording and go on directly.
    startSettled_.reset();
    phase_ = DictationPhase::recording;
    status.add(DictationRecordingStatus::recording);
    subscribeLevels();
  } catch (...) {
    failure = std::current_exception();
  }
  // On success, or once the controller is gone, there is nothing left to undo.
  if (!failure || weak.expired()) {
    co_return;
  }
  startSettled_.reset();
  // The toast stays until it is dismissed. The recorder is reset so that the next start works at
  // once, and status stays initial as set above.
  const std::string text = errorText(failure);
  toasts_->showSimpleToast("Error starting recording", QString::fromStdString(text));
  print("Error starting recording: " + text);
  dictationController_->resetRecorder();
  current_.reset();
  phase_ = DictationPhase::idle;
  cancelLevels();
}

QCoro::Task<> DictationRecordingController::stopRecording(bool isKeyUpEvent) {
  // Taken before any wait, so time spent waiting for a slow start still counts toward the press.
  const runtime::Clock::SteadyTime requestedStopAt = clock_->steadyNow();
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  if (phase_ == DictationPhase::stopping) {
    print("Cant stop, Stop recording is blocked");
    co_return;
  }
  if (phase_ == DictationPhase::starting) {
    // The recorder is still starting (a slow device): the stop is kept until it has started, or
    // the microphone would record on while the user believes it stopped.
    const engine::OneShotResult<void> settled = *startSettled_;
    // In the starting phase, startSettled_ always holds the one-shot that was set before the
    // start's first await.
    auto waiting = settled.wait();
    co_await std::move(waiting);
    if (weak.expired()) {
      co_return;
    }
    // Another stop may have begun while this one waited.
    if (phase_ == DictationPhase::stopping) {
      print("Cant stop, Stop recording is blocked");
      co_return;
    }
  }
  // Also reached after a failed start, when a waiting stop finds idle, and during discarding.
  if (phase_ != DictationPhase::recording) {
    print("No recording in progress, cannot stop recording");
    co_return;
  }
  // A tap is judged on the press itself: from the start's request to the release, however long
  // the recorder took to start in between.
  if (isKeyUpEvent && requestedStopAt - requestedAt_ < kSingleKeyEventTime) {
    // Example: a key-up 149 ms after the start's request returns here and leaves the recording on,
    // so the key acts as a toggle; at 150 ms the stop goes on to the length check.
    print("Stopping recording measured as single key event");
    co_return;
  }
  // The stopwatch counts from the recorder's start. A key-up 160 ms after the press but only 60 ms
  // after a slow start is not a tap, yet it is too short and is discarded; the tests put the
  // minimum at 250 ms.
  if (dictationController_->stopwatch().elapsedMilliseconds() < kMinimumRecordingTime.count()) {
    auto discarding = discardTooShort();
    co_await std::move(discarding);
    co_return;
  }

  // The stopping phase refuses further starts and stops until the recording has been read.
  phase_ = DictationPhase::stopping;
  std::optional<CapturedRecording> captured;
  try {
    auto finishing = finishRecording();
    captured = co_await std::move(finishing);
  } catch (...) {
    if (!weak.expired()) {
      reportStopFailure(std::current_exception());
      clearAfterFailure();
    }
    co_return;
  }
  // Nullopt without an exception means that the controller is gone or that the recorder gave no
  // file, which finishRecording has already reported.
  if (!captured || weak.expired()) {
    co_return;
  }

  // The processing phase opens starts again while the transcript is fetched.
  release();
  // From here on the state may belong to a newer dictation: a failure changes no recording state.
  const std::uint64_t dictation = dictation_;
  try {
    auto transcribing = transcribe(captured->bytes);
    const lorvo_server::MainCreateTranscriptResult result = co_await std::move(transcribing);
    if (weak.expired()) {
      co_return;
    }
    // Finished is published before delivery and storage; a later failure in either sets error
    // afterwards.
    status.add(DictationRecordingStatus::finished);
    // When the settings value is missing this throws, and the throw lands in the catch below like
    // an upload failure.
    autoPasteText(result.generatedText);
    auto storing = store(std::move(*captured), result);
    co_await std::move(storing);
  } catch (...) {
    if (!weak.expired()) {
      reportStopFailure(std::current_exception());
    }
  }
  if (!weak.expired()) {
    // Only the dictation this call began is moved to idle.
    endProcessing(dictation);
  }
  // The recording, its file's bytes and the upload are gone: the idle program gives their
  // memory back.
  captured.reset();
  runtime::returnFreedMemory();
}

// Status error with RecordingTooShortTranscribeError tells the home page why nothing was
// transcribed. Nothing is uploaded or stored, and the file stays.
QCoro::Task<> DictationRecordingController::discardTooShort() {
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  transcriptionError.add(std::make_shared<RecordingTooShortTranscribeError>());
  status.add(DictationRecordingStatus::error);
  // Starts stay refused until the recorder has stopped: a start while it is still stopping
  // would meet a busy recorder.
  phase_ = DictationPhase::discarding;
  cancelLevels();
  try {
    auto stopping = dictationController_->stopRecording();
    co_await std::move(stopping);
  } catch (...) {
    // A stop failure here is only printed: there is no toast, and the dictation still ends as too
    // short.
    print("Error stopping recording: " + errorText(std::current_exception()));
  }
  if (weak.expired()) {
    co_return;
  }
  phase_ = DictationPhase::idle;
  dictationController_->clear();
  current_.reset();
  runtime::returnFreedMemory();
}

QCoro::Task<std::optional<DictationRecordingController::CapturedRecording>>
DictationRecordingController::finishRecording() {
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  // Returned on each way out that does not produce a captured recording.
  std::optional<CapturedRecording> none;
  if (!current_) {
    throw std::logic_error("No recording is in progress");
  }
  // Taking the id clears current_ first, so onInterrupted ignores any interruption of this
  // recording from now on.
  const lorvo_db::RecordingId id = *std::exchange(current_, std::nullopt);
  cancelLevels();

  // The recorder takes the last audio meanwhile.
  auto pause = clock_->delay(kStopPause);
  // The tests show the pause as extra audio: one second of recording uploads as 1.05 s.
  co_await std::move(pause);
  if (weak.expired()) {
    co_return none;
  }
  auto stopping = dictationController_->stopRecording();
  const std::optional<std::string> path = co_await std::move(stopping);
  if (weak.expired()) {
    co_return none;
  }
  print("Recording stopped, path: " + path.value_or("null"));
  // Reported only by a status and a line, without a toast. The phase goes straight to idle because
  // the caller returns on nullopt.
  if (!path) {
    print("Recording stopped but path is null");
    status.add(DictationRecordingStatus::error);
    phase_ = DictationPhase::idle;
    co_return none;
  }

  status.add(DictationRecordingStatus::loadingData);
  const auto readingStarted = clock_->steadyNow();
  auto reading = DictationController::getRecordingBytes(*path);
  // A failed read throws to stopRecording, which reports the failure and clears the state.
  QByteArray bytes = co_await std::move(reading);
  if (weak.expired()) {
    co_return none;
  }
  print("File reading took: " + millisecondsSince(*clock_, readingStarted) + " ms");
  std::optional<CapturedRecording> captured = CapturedRecording{id, std::move(bytes)};
  co_return captured;
}

// Besides setting the processing phase, clearValues publishes status initial, drops the recorder
// flag and resets the stopwatch.
void DictationRecordingController::release() {
  current_.reset();
  phase_ = DictationPhase::processing;
  clearValues();
}

QCoro::Task<lorvo_server::MainCreateTranscriptResult>
DictationRecordingController::transcribe(QByteArray bytes) {
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  status.add(DictationRecordingStatus::converting);
  // Settings that are not loaded mean post-processing stays on and no language field is sent.
  const std::optional<lorvo_db::AppSettings> settings = settingsBloc_->appSettings.value();
  lorvo_server::MainCreateTranscriptBody body;
  body.mimeType = lorvo_db::mimeType(RecordingFileType::aacLc).toStdString();
  body.fileExtension = lorvo_db::fileExtension(RecordingFileType::aacLc).toStdString();
  body.bytes = std::move(bytes);
  body.enablePostProcessing = settings ? settings->enablePostProcessing : true;
  // Any mode other than all sends "de"; the mode all leaves the field out.
  if (settings && settings->languageMode != lorvo_db::LanguageMode::all) {
    body.language = "de";
  }
  const auto uploadStarted = clock_->steadyNow();
  auto uploading = backendBloc_->manualGateway().createTranscript(std::move(body));
  lorvo_server::MainCreateTranscriptResult result = co_await std::move(uploading);
  // The result is returned even when the controller is gone; only the printed line needs it alive.
  if (!weak.expired()) {
    print("Transcript creation took: " + millisecondsSince(*clock_, uploadStarted) + " ms");
  }
  co_return result;
}

// Failures here, such as an unreadable duration or a rejected insert, reach stopRecording after
// the text has been delivered.
QCoro::Task<> DictationRecordingController::store(CapturedRecording recording,
                                                  lorvo_server::MainCreateTranscriptResult result) {
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  auto measuring =
      DictationController::getRecordingDurationFromBytes(RecordingFileType::aacLc, recording.bytes);
  const lorvo_db::Duration duration = co_await std::move(measuring);
  if (weak.expired()) {
    co_return;
  }
  print("Recording duration: " + lorvo_db::formatDuration(duration).toStdString());
  // The cloud id is built from the local id's string, and the row carries the session, the model,
  // the transcript and the measured duration.
  auto inserting =
      database_->recordingsDao().insertRecording(lorvo_db::RecordingsTableCompanion::insert(
          lorvo_db::CloudRecordingId{recording.id.id}, session_.id,
          QString::fromStdString(result.model), QString::fromStdString(result.generatedText),
          RecordingFileType::aacLc, duration, recording.id));
  co_await std::move(inserting);
}

void DictationRecordingController::endProcessing(std::uint64_t dictation) {
  // Example: dictation 1 is uploading when a press starts dictation 2 (counter 2, phase
  // recording); when dictation 1 ends, endProcessing(1) leaves recording untouched.
  if (phase_ == DictationPhase::processing && dictation_ == dictation) {
    phase_ = DictationPhase::idle;
  }
}

void DictationRecordingController::reportStopFailure(std::exception_ptr failure) {
  const std::string text = errorText(failure);
  print(text);
  status.add(DictationRecordingStatus::error);
  // This toast closes by itself (after 3 s in the tests), unlike the toast for a failed start.
  toasts_->showAutoCloseToast("Error during recording", QString::fromStdString(text),
                              ToastType::error);
}

void DictationRecordingController::onInterrupted(
    const lorvo_db::RecordingId &id, const platform::RecordingInterruption &interruption) {
  // A stale interruption from an earlier recording fails the id check.
  if (current_ != id || phase_ != DictationPhase::recording) {
    return; // its stop has begun: the recording ends there anyway
  }
  // The toast stays until dismissed. The stop below runs with a false key-up flag, so the tap rule
  // is skipped but the minimum length still applies: an interruption after 100 ms ends as too
  // short.
  toasts_->showSimpleToast(QStringLiteral("Recording ended early"),
                           QString::fromStdString(interruption.message));
  // The recorder captures nothing more: the dictation ends now with what it has.
  runtime::fireAndForget(stopRecording(false), "ending an interrupted recording");
}

void DictationRecordingController::autoPasteText(const std::string &text) {
  const std::optional<lorvo_db::AppSettings> settings = settingsBloc_->appSettings.value();
  // This is thrown outside the try, so it is reported as a failed dictation and not as a paste
  // error.
  if (!settings) {
    throw zorpa_utils::StateError("The settings have not been loaded");
  }
  try {
    switch (settings->autoPasteType) {
    case lorvo_db::AutoPasteType::clipboard:
      // Synchronous: a refused clipboard or a missing pasteboard service throws into the catch
      // below, and status stays finished.
      delivery_->setClipboardText(text);
      break;
    case lorvo_db::AutoPasteType::none:
      break;
    // The delivery is started and not waited for: the dictation goes on to storage meanwhile.
    // A failure to start it (no way to the host) is reported here, a paste that was not taken
    // when its answer comes; a failed answer goes to the uncaught-error handler.
    case lorvo_db::AutoPasteType::cursorViaClipboard:
      runtime::fireAndForget(reportUntakenPaste(delivery_->pasteIntoCursorViaClipboard(text), text),
                             "pasting the transcript");
      break;
    case lorvo_db::AutoPasteType::cursorLegacy:
      // Only a failure to start is seen here; the answer is not checked.
      runtime::fireAndForget(delivery_->pasteIntoCursor(text), "typing the transcript");
      break;
    }
  } catch (...) {
    // Paste errors get their own toast, and the row is still stored.
    const std::string message = errorText(std::current_exception());
    print("Error pasting text: " + message);
    toasts_->showAutoCloseToast("Error pasting text", QString::fromStdString(message),
                                ToastType::error);
  }
}

QCoro::Task<> DictationRecordingController::reportUntakenPaste(QCoro::Task<bool> pasting,
                                                               std::string text) {
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  // The delivery answers whether the program in front took the paste.
  const bool taken = co_await std::move(pasting);
  if (taken || weak.expired()) {
    co_return;
  }
  // The delivery leaves the text on the clipboard when the program in front did not ask for it;
  // after its other failures the clipboard may hold the old contents again, so the text goes
  // there now in every case: the toast says it is there.
  std::optional<QString> subtitle = QStringLiteral("Der Text liegt in der Zwischenablage.");
  try {
    delivery_->setClipboardText(text);
  } catch (...) {
    // The toast then shows the clipboard error in place of the default subtitle.
    subtitle = QString::fromStdString(errorText(std::current_exception()));
  }
  print("Error pasting text: the paste was not taken");
  toasts_->showAutoCloseToast("Error pasting text", subtitle, ToastType::error);
}

} // namespace lorvo_app
