#include "dictation/dictation_recording_controller.h"

#include "lorvo_db/recordings_table_companion.h"
#include "lorvo_server_gateway/backend_manual_gateway.h"
#include "platform/pasteboard/copy_text.h"
#include "typefill/typefill_platform.h"
#include "zorpa_utils/clock.h"
#include "zorpa_utils/errors.h"
#include "zorpa_utils/tasks.h"

#include <QtDebug>

#include <exception>

namespace lorvo_app {

namespace {

using lorvo_db::RecordingFileType;
using zorpa_components::ToastType;

// The text of an error as the toasts and printed lines show it.
std::string errorText(std::exception_ptr error) {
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
  qInfo().noquote() << QString::fromStdString(line);
}

std::int64_t millisecondsSince(zorpa_utils::Clock::SteadyTime start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             zorpa_utils::Clock::current().steadyNow() - start)
      .count();
}

} // namespace

DictationRecordingController::DictationRecordingController(
    std::shared_ptr<lorvo_db::AppDatabase> database, lorvo_db::AppSession session,
    std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc,
    std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc,
    std::shared_ptr<lorvo_db::RecordingFileStore> fileStore,
    std::shared_ptr<DictationToasts> toasts)
    : database_(std::move(database)), session_(std::move(session)),
      settingsBloc_(std::move(settingsBloc)), backendBloc_(std::move(backendBloc)),
      fileStore_(std::move(fileStore)), toasts_(std::move(toasts)),
      dictationController_(
          DictationController::create(std::make_shared<lorvo_native_tools::LorvoAudioRecorder>())) {
  zorpa_utils::fireAndForget(fileStore_->createDirectory(), "creating the recordings folder");
}

void DictationRecordingController::clearValues() {
  current_.reset();
  status.add(DictationRecordingStatus::initial);
  dictationController_->clear();
}

void DictationRecordingController::preWarmAudioInput(
    const std::optional<platform::AudioInputDevice> &) {}

void DictationRecordingController::cancelLevels() {
  levelSubscription_.cancel();
  levelStream_.reset();
  interruptionSubscription_.cancel();
}

void DictationRecordingController::subscribeLevels() {
  levelList_.clear();
  calculator_.emplace(-60.0, 200);
  levelStream_ = dictationController_->recorder().streamAmplitude(kLevelInterval);
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  levelSubscription_ = levelStream_->listen([weak](const platform::Amplitude &reading) {
    auto self = weak.lock();
    if (!self || !self->calculator_) {
      return;
    }
    self->levelList_.push_back(self->calculator_->addValue(reading.current));
    self->levels.add(self->levelList_);
  });
}

void DictationRecordingController::clearAfterFailure() {
  current_.reset();
  startBlocked_ = false;
  stopBlocked_ = false;
  dictationController_->clear();
  cancelLevels();
}

QCoro::Task<> DictationRecordingController::startRecording(
    lorvo_db::RecordingId id, std::optional<platform::AudioInputDevice> inputDevice) {
  if (startBlocked_) {
    print("Start recording is blocked");
    co_return;
  }
  if (dictationController_->isRecording.value()) {
    print("Already recording, cannot start a new recording");
    co_return;
  }
  startBlocked_ = true;
  requestedAt_ = zorpa_utils::Clock::current().steadyNow();
  // However the start ends, the stops that came while it waited for the recorder go on then.
  const engine::OneShotResult<void> settled;
  startSettled_ = settled;
  struct SettleOnExit {
    engine::OneShotResult<void> settled;
    ~SettleOnExit() { settled.complete(); }
  } settleOnExit{settled};
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  std::exception_ptr failure;
  try {
    levels.add(std::nullopt);
    // The home page explains the latest dictation only.
    transcriptionError.add(nullptr);
    cancelLevels();
    current_ = id;
    status.add(DictationRecordingStatus::initial);
    // Listened to before the start, so that no interruption of this recording goes unheard.
    interruptionSubscription_ = dictationController_->recorder().interruptions().listen(
        [weak, id](const platform::RecordingInterruption &interruption) {
          if (auto self = weak.lock()) {
            self->onInterrupted(id, interruption);
          }
        });
    const std::string path = fileStore_->getRecordingPath({*current_, RecordingFileType::aacLc});
    auto starting = dictationController_->startRecording(path, platform::AudioEncoder::aacLc,
                                                         std::move(inputDevice));
    co_await std::move(starting);
    if (weak.expired()) {
      co_return;
    }
    startSettled_.reset();
    status.add(DictationRecordingStatus::recording);
    subscribeLevels();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || weak.expired()) {
    co_return;
  }
  startSettled_.reset();
  const std::string text = errorText(failure);
  toasts_->showSimpleToast("Error starting recording", QString::fromStdString(text));
  print("Error starting recording: " + text);
  dictationController_->resetRecorder();
  current_.reset();
  startBlocked_ = false;
  stopBlocked_ = false;
  cancelLevels();
}

QCoro::Task<> DictationRecordingController::stopRecording(bool isKeyUpEvent) {
  const zorpa_utils::Clock::SteadyTime requestedStopAt = zorpa_utils::Clock::current().steadyNow();
  std::weak_ptr<DictationRecordingController> weak = weak_from_this();
  if (stopBlocked_) {
    print("Cant stop, Stop recording is blocked");
    co_return;
  }
  if (!dictationController_->isRecording.value() && startSettled_) {
    // The recorder is still starting (a slow device): the stop is kept until it has started, or
    // the microphone would record on while the user believes it stopped.
    const engine::OneShotResult<void> settled = *startSettled_;
    auto waiting = settled.wait();
    co_await std::move(waiting);
    if (weak.expired()) {
      co_return;
    }
    if (stopBlocked_) {
      print("Cant stop, Stop recording is blocked");
      co_return;
    }
  }
  if (!dictationController_->isRecording.value()) {
    print("No recording in progress, cannot stop recording");
    co_return;
  }
  // A tap is judged on the press itself: from the start's request to the release, however long
  // the recorder took to start in between.
  if (isKeyUpEvent && requestedStopAt - requestedAt_ < kSingleKeyEventTime) {
    print("Stopping recording measured as single key event");
    co_return;
  }
  const std::int64_t elapsed = dictationController_->stopwatch().elapsedMilliseconds();
  if (elapsed < kMinimumRecordingTime.count()) {
    transcriptionError.add(std::make_shared<RecordingTooShortTranscribeError>());
    status.add(DictationRecordingStatus::error);
    // The start guard stays set until the recorder has stopped: a start while it is still
    // stopping is refused.
    stopBlocked_ = false;
    cancelLevels();
    try {
      auto stopping = dictationController_->stopRecording();
      co_await std::move(stopping);
    } catch (...) {
      print("Error stopping recording: " + errorText(std::current_exception()));
    }
    if (weak.expired()) {
      co_return;
    }
    startBlocked_ = false;
    dictationController_->clear();
    current_.reset();
    co_return;
  }

  stopBlocked_ = true;
  bool released = false;
  std::exception_ptr failure;
  try {
    if (!current_) {
      throw std::logic_error("No recording is in progress");
    }
    const lorvo_db::RecordingId id = *std::exchange(current_, std::nullopt);
    cancelLevels();

    auto pause = zorpa_utils::Clock::current().delay(kStopPause);
    co_await std::move(pause);
    if (weak.expired()) {
      co_return;
    }
    auto stopping = dictationController_->stopRecording();
    const std::optional<std::string> path = co_await std::move(stopping);
    if (weak.expired()) {
      co_return;
    }
    print("Recording stopped, path: " + path.value_or("null"));
    if (!path) {
      print("Recording stopped but path is null");
      status.add(DictationRecordingStatus::error);
      startBlocked_ = false;
      stopBlocked_ = false;
      co_return;
    }

    status.add(DictationRecordingStatus::loadingData);
    const auto readingStarted = zorpa_utils::Clock::current().steadyNow();
    auto reading = DictationController::getRecordingBytes(*path);
    const QByteArray bytes = co_await std::move(reading);
    if (weak.expired()) {
      co_return;
    }
    print("File reading took: " + std::to_string(millisecondsSince(readingStarted)) + " ms");

    // From here a new dictation may start while this one goes on with what it holds.
    current_.reset();
    startBlocked_ = false;
    stopBlocked_ = false;
    clearValues();
    released = true;

    status.add(DictationRecordingStatus::converting);
    const std::optional<lorvo_db::AppSettings> settings = settingsBloc_->appSettings.value();
    lorvo_server::MainCreateTranscriptBody body;
    body.mimeType = "audio/aac";
    body.fileExtension = "m4a";
    body.bytes = bytes;
    body.enablePostProcessing = settings ? settings->enablePostProcessing : true;
    if (settings && settings->languageMode != lorvo_db::LanguageMode::all) {
      body.language = "de";
    }
    const auto uploadStarted = zorpa_utils::Clock::current().steadyNow();
    auto uploading = backendBloc_->manualGateway().createTranscript(std::move(body));
    const lorvo_server::MainCreateTranscriptResult result = co_await std::move(uploading);
    if (weak.expired()) {
      co_return;
    }
    print("Transcript creation took: " + std::to_string(millisecondsSince(uploadStarted)) + " ms");

    status.add(DictationRecordingStatus::finished);
    autoPasteText(result.generatedText);

    auto measuring =
        DictationController::getRecordingDurationFromBytes(RecordingFileType::aacLc, bytes);
    const lorvo_db::Duration duration = co_await std::move(measuring);
    if (weak.expired()) {
      co_return;
    }
    print("Recording duration: " + lorvo_db::formatDuration(duration).toStdString());

    auto inserting =
        database_->recordingsDao().insertRecording(lorvo_db::RecordingsTableCompanion::insert(
            lorvo_db::CloudRecordingId{id.id}, session_.id, QString::fromStdString(result.model),
            QString::fromStdString(result.generatedText), RecordingFileType::aacLc, duration, id));
    co_await std::move(inserting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || weak.expired()) {
    co_return;
  }
  const std::string text = errorText(failure);
  print(text);
  status.add(DictationRecordingStatus::error);
  toasts_->showAutoCloseToast("Error during recording", QString::fromStdString(text),
                              ToastType::error);
  if (!released) {
    clearAfterFailure();
  }
}

void DictationRecordingController::onInterrupted(
    const lorvo_db::RecordingId &id, const platform::RecordingInterruption &interruption) {
  if (current_ != id || !dictationController_->isRecording.value()) {
    return; // its stop has begun: the recording ends there anyway
  }
  toasts_->showSimpleToast(QStringLiteral("Recording ended early"),
                           QString::fromStdString(interruption.message));
  // The recorder captures nothing more: the dictation ends now with what it has.
  zorpa_utils::fireAndForget(stopRecording(false), "ending an interrupted recording");
}

void DictationRecordingController::autoPasteText(const std::string &text) {
  const std::optional<lorvo_db::AppSettings> settings = settingsBloc_->appSettings.value();
  if (!settings) {
    throw zorpa_utils::StateError("The settings have not been loaded");
  }
  try {
    switch (settings->autoPasteType) {
    case lorvo_db::AutoPasteType::clipboard:
      platform::copyTextToPasteboard(text);
      break;
    case lorvo_db::AutoPasteType::none:
      break;
    // The delivery is started and not waited for; only a failure to start it (no way to the
    // host) is reported here. A failed answer goes to the uncaught-error handler.
    case lorvo_db::AutoPasteType::cursorViaClipboard:
      zorpa_utils::fireAndForget(
          typefill::TypefillPlatform::instance()->pasteIntoCursorViaClipboard(text),
          "pasting the transcript");
      break;
    case lorvo_db::AutoPasteType::cursorLegacy:
      zorpa_utils::fireAndForget(typefill::TypefillPlatform::instance()->pasteIntoCursor(text),
                                 "typing the transcript");
      break;
    }
  } catch (...) {
    const std::string message = errorText(std::current_exception());
    print("Error pasting text: " + message);
    toasts_->showAutoCloseToast("Error pasting text", QString::fromStdString(message),
                                ToastType::error);
  }
}

} // namespace lorvo_app
