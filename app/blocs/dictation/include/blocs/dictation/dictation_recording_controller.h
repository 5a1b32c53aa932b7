#pragma once

#include "blocs/dictation/dictation_controller.h"
#include "blocs/dictation/dictation_environment.h"
#include "blocs/dictation/dictation_phase.h"
#include "blocs/dictation/dictation_recording_status.h"
#include "blocs/dictation/dictation_toasts.h"
#include "blocs/dictation/transcribe_error.h"

#include "lorvo_native_tools/audio_recorder/amplitude_calculator.h"

#include "engine/async.h"
#include "lorvo_db/app_database.h"
#include "lorvo_db/app_session.h"
#include "lorvo_db/app_settings_bloc.h"
#include "lorvo_db/recording_file_store.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_server_gateway/backend_upload_models.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"
#include "runtime/clock.h"
#include "zorpa_utils/data_subject.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace lorvo_app {

// The state machine of one dictation at a time: record into the file store, upload for
// transcription, deliver the transcript by the auto-paste setting, store one row. One phase
// (DictationPhase) says what runs and decides every trigger; a trigger that the phase refuses is
// dropped with a printed line. A stop goes through four steps: finish the recording, transcribe
// it, deliver the text, store the row; after the first a new dictation may start. Nothing is
// raised to the caller: every failure becomes a status, a printed line and, where the user must
// know, a toast; the recorded file stays on disk. Main thread. Held by a shared_ptr; work in
// flight ends quietly when the controller is dropped.
class DictationRecordingController
    : public std::enable_shared_from_this<DictationRecordingController> {
public:
  static constexpr std::chrono::milliseconds kLevelInterval{75};
  static constexpr std::chrono::milliseconds kSingleKeyEventTime{150};
  static constexpr std::chrono::milliseconds kMinimumRecordingTime{250};
  static constexpr std::chrono::milliseconds kStopPause{50};

  // Asks the file store for its folder (not waited for).
  DictationRecordingController(std::shared_ptr<lorvo_db::AppDatabase> database,
                               lorvo_db::AppSession session,
                               std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc,
                               std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc,
                               std::shared_ptr<lorvo_db::RecordingFileStore> fileStore,
                               std::shared_ptr<DictationToasts> toasts,
                               DictationEnvironment environment = DictationEnvironment::system());

  // A recording that ends by itself (its device went away, its file can take no more) is told
  // in a toast and stopped at once; what was captured goes on to transcription as usual.
  QCoro::Task<> startRecording(lorvo_db::RecordingId id,
                               std::optional<platform::AudioInputDevice> inputDevice);
  // Covers the whole stop, including transcription, delivery and storage. A key release is a tap
  // (the recording goes on) when it comes less than 150 ms after the start was asked for. A stop
  // that comes while the recorder is still starting is kept: it waits for the start and then
  // goes on as if it came at that moment, so the recording never runs on unnoticed.
  QCoro::Task<> stopRecording(bool isKeyUpEvent = false);
  void clearValues();
  void preWarmAudioInput(const std::optional<platform::AudioInputDevice> &device);

  DictationController &dictationController() { return *dictationController_; }
  DictationPhase phase() const { return phase_; }
  // A start is refused from a start's request until the recording is in hand (or ended).
  bool startBlocked() const;
  // From a start's request until the recorder has started or failed.
  bool startPending() const { return phase_ == DictationPhase::starting; }
  // A second stop is refused while a stop finishes the recording.
  bool stopBlocked() const { return phase_ == DictationPhase::stopping; }
  const std::optional<lorvo_db::RecordingId> &currentRecording() const { return current_; }

  zorpa_utils::DataSubject<DictationRecordingStatus> status{DictationRecordingStatus::initial};
  zorpa_utils::DataSubject<std::optional<std::vector<double>>> levels{std::nullopt};
  zorpa_utils::DataSubject<std::shared_ptr<const TranscribeError>> transcriptionError{nullptr};

private:
  // A finished recording in hand: what the steps after the recorder's stop work with.
  struct CapturedRecording {
    lorvo_db::RecordingId id;
    QByteArray bytes;
  };

  // A stop shorter than the minimum length: the recording ends without upload or toast.
  QCoro::Task<> discardTooShort();
  // Stops the recorder and reads its file; none when it gave no file (an error status) or the
  // controller is gone.
  QCoro::Task<std::optional<CapturedRecording>> finishRecording();
  // The recording is in hand: the next dictation may start.
  void release();
  QCoro::Task<lorvo_server::MainCreateTranscriptResult> transcribe(QByteArray bytes);
  void autoPasteText(const std::string &text);
  // Awaits the answer of a clipboard paste; one that the program in front did not take is
  // reported, with the text left on the clipboard for the user.
  QCoro::Task<> reportUntakenPaste(QCoro::Task<bool> pasting, std::string text);
  QCoro::Task<> store(CapturedRecording recording, lorvo_server::MainCreateTranscriptResult result);
  // Back to idle, unless a newer dictation has begun meanwhile.
  void endProcessing(std::uint64_t dictation);
  void reportStopFailure(std::exception_ptr failure);

  void cancelLevels();
  void subscribeLevels();
  void clearAfterFailure();
  void onInterrupted(const lorvo_db::RecordingId &id,
                     const platform::RecordingInterruption &interruption);

  std::shared_ptr<lorvo_db::AppDatabase> database_;
  lorvo_db::AppSession session_;
  std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc_;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc_;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore_;
  std::shared_ptr<DictationToasts> toasts_;
  std::shared_ptr<TextDelivery> delivery_;
  std::shared_ptr<runtime::Clock> clock_;
  std::unique_ptr<DictationController> dictationController_;

  // Owns the listens to the recorder's streams: they end with the controller.
  runtime::Lifetime listening_;
  std::shared_ptr<engine::Stream<platform::Amplitude>> levelStream_;
  runtime::Subscription levelSubscription_;
  std::vector<double> levelList_;
  std::optional<lorvo_native_tools::AmplitudeCalculator> calculator_;
  runtime::Subscription interruptionSubscription_;
  DictationPhase phase_ = DictationPhase::idle;
  // Counts the starts, so that an older dictation that ends its processing late leaves the phase
  // of a newer one alone.
  std::uint64_t dictation_ = 0;
  std::optional<lorvo_db::RecordingId> current_;
  // Settled once the pending start has ended, either way; stops that came meanwhile wait for it.
  std::optional<engine::OneShotResult<void>> startSettled_;
  // When the running recording was asked for: the press that a key release ends began here.
  runtime::Clock::SteadyTime requestedAt_{};
};

} // namespace lorvo_app
