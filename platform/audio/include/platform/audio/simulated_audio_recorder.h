#pragma once

#include "platform/audio/audio_recorder.h"
#include "platform/audio/recorder_operation_order.h"

#include "engine/async.h"
#include "runtime/clock.h"
#include "runtime/lifetime.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The audio that the simulated recorder "hears": PCM from a WAV file or from a generator, one
// sample per index at the input's rate, mono.
class SimulatedAudioInput {
public:
  using Generator = std::function<std::int16_t(std::int64_t index)>;

  // Silence.
  SimulatedAudioInput();
  SimulatedAudioInput(Generator generator, int sampleRate);
  // The file's samples (first channel), then silence. Throws AudioError for a file that is no
  // 16-bit PCM WAVE file.
  static SimulatedAudioInput fromWavFile(const std::string &path);
  // A sine of `frequency` Hz whose RMS level is `dbfs`.
  static SimulatedAudioInput sine(double dbfs, double frequency, int sampleRate = 16000);

  std::int16_t sampleAt(std::int64_t index) const { return generator_ ? generator_(index) : 0; }
  int sampleRate() const { return sampleRate_; }

private:
  Generator generator_;
  int sampleRate_ = 16000;
};

class SimulatedAudioRecorderPlatform;

// A recorder that "records" the scripted input of its platform for the time that passes on the
// application clock (runtime::Clock, a ManualClock in tests) and writes it as a 16-bit PCM
// WAVE file at the path, whatever the encoder. Level readings are computed from that input on a
// repeating timer of the same clock.
class SimulatedAudioRecorder : public AudioRecorder,
                               public std::enable_shared_from_this<SimulatedAudioRecorder> {
public:
  explicit SimulatedAudioRecorder(std::shared_ptr<SimulatedAudioRecorderPlatform> platform);

  QCoro::Task<> start(std::string path, RecordConfig config) override;
  QCoro::Task<std::optional<std::string>> stop() override;
  QCoro::Task<> dispose() override;
  std::shared_ptr<engine::Stream<Amplitude>>
  onAmplitudeChanged(std::chrono::milliseconds interval) override;
  engine::Stream<RecordingInterruption> &interruptions() override { return interruptions_; }
  bool isRecording() const override { return order_.isRecording(); }

  bool isDisposed() const {
    return order_.state() == audio_detail::RecorderOperationOrder::State::released;
  }
  // Samples captured so far by the running recording (until its interruption, if any).
  std::int64_t capturedSamples() const;

private:
  void startLevels();
  // Ends the capture now, writes the file and publishes the reason.
  void interrupt(RecordingInterruption interruption);
  void writeFile(std::int64_t samples);

  std::weak_ptr<SimulatedAudioRecorderPlatform> platform_;
  audio_detail::RecorderOperationOrder order_;
  std::string path_;
  RecordConfig config_;
  runtime::Clock::SteadyTime startedAt_{};
  std::weak_ptr<engine::Stream<Amplitude>> levels_;
  std::chrono::milliseconds levelInterval_{0};
  std::unique_ptr<runtime::Lifetime> running_;
  runtime::TimerHandle levelTimer_;
  double maxLevel_ = Amplitude::kSilenceDbfs;
  std::optional<runtime::Clock::SteadyTime> endedAt_;
  // The file could not be written when the recording was interrupted.
  std::optional<std::string> failure_;
  engine::Stream<RecordingInterruption> interruptions_;
  friend class SimulatedAudioRecorderPlatform;
};

// The simulated recorder service: deterministic, scriptable by tests (input, devices, failures,
// starts and stops held open), and inspectable (every start with its path and configuration).
class SimulatedAudioRecorderPlatform
    : public AudioRecorderPlatform,
      public std::enable_shared_from_this<SimulatedAudioRecorderPlatform> {
public:
  struct StartRequest {
    std::string path;
    RecordConfig config;
  };

  std::shared_ptr<AudioRecorder> createRecorder() override;
  QCoro::Task<std::vector<AudioInputDevice>> listInputDevices() override;
  engine::Stream<std::vector<AudioInputDevice>> &inputDeviceChanges() override {
    return deviceChanges_;
  }

  // Script.
  void setInput(SimulatedAudioInput input) { input_ = std::move(input); }
  const SimulatedAudioInput &input() const { return input_; }
  // Replaces the device list and publishes it as a change. A running recording from a chosen
  // device that is no longer listed is interrupted (its input went away).
  void setInputDevices(std::vector<AudioInputDevice> devices);
  void failListingDevices(std::optional<std::string> message) { listFailure_ = std::move(message); }
  // The next start (or stop) fails with AudioError(message), after the hold below if any.
  void failNextStart(std::string message) { startFailure_ = std::move(message); }
  void failNextStop(std::string message) { stopFailure_ = std::move(message); }
  // The next stop finishes without a file: it returns none.
  void stopNextWithoutFile() { stopWithoutFile_ = true; }
  // The running recordings lose their device, or can write no more: each ends at once with what
  // it captured until now (its file written) and publishes the interruption.
  void loseDevice();
  void failWriting(std::string message);
  // While held, starts (stops) wait until released, as a device that is slow to open (close).
  void holdStarts(bool hold) { holdStarts_ = hold; }
  void holdStops(bool hold) { holdStops_ = hold; }
  // Lets every held start (stop) go on; returns how many there were.
  int releaseStarts();
  int releaseStops();

  // Inspection.
  const std::vector<StartRequest> &starts() const { return starts_; }
  int stopCount() const { return stops_; }
  int disposeCount() const { return disposals_; }
  int createdCount() const { return created_; }
  std::shared_ptr<SimulatedAudioRecorder> lastRecorder() const { return last_.lock(); }

private:
  friend class SimulatedAudioRecorder;
  SimulatedAudioInput input_;
  std::vector<AudioInputDevice> devices_;
  std::optional<std::string> listFailure_;
  std::optional<std::string> startFailure_;
  std::optional<std::string> stopFailure_;
  bool stopWithoutFile_ = false;
  bool holdStarts_ = false;
  bool holdStops_ = false;
  std::vector<engine::OneShotResult<void>> heldStarts_;
  std::vector<engine::OneShotResult<void>> heldStops_;
  std::vector<StartRequest> starts_;
  int stops_ = 0;
  int disposals_ = 0;
  int created_ = 0;
  std::weak_ptr<SimulatedAudioRecorder> last_;
  std::vector<std::weak_ptr<SimulatedAudioRecorder>> recorders_;
  engine::Stream<std::vector<AudioInputDevice>> deviceChanges_;
};

} // namespace platform
