#pragma once

#include "platform/audio/audio_types.h"

#include "../common/level_meter.h"
#include "../encoder_process/encoder_process.h"
#include "pulse_connection.h"
#include "recording_file.h"
#include "sample_batcher.h"
#include "sample_spool.h"

#include "engine/stream.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio_detail {

// Where the level readings of a recorder go: set on the main thread, fed on the capture thread.
class AmplitudeTap {
public:
  explicit AmplitudeTap(int sampleRate) : sampleRate_(sampleRate) {}
  // Readings of `interval` go to `stream` from now on (a new meter starts).
  void connect(std::weak_ptr<engine::Stream<Amplitude>> stream, std::chrono::milliseconds interval);
  void setSampleRate(int sampleRate);
  void feed(std::span<const std::int16_t> samples);

private:
  void restartMeter();
  std::mutex mutex_;
  int sampleRate_;
  std::chrono::milliseconds interval_{0};
  std::weak_ptr<engine::Stream<Amplitude>> stream_;
  std::optional<LevelMeter> meter_;
};

// One recording into one file: the encoder's process, the capture and the worker thread that
// hands the encoder what the capture delivers, and keeps it in the recording's spool as well.
// The spool is deleted once the encoder has finished the file; an encoder's process that cannot
// be started, ends, or hangs (and is killed at its deadline) interrupts nothing: the recording
// goes on into the spool, and its end encodes the spool again in this process. start() and
// finish() block and run on a worker thread of the recorder.
class RecordingSession {
public:
  // Called on the worker thread when the recording ends by itself, after its file was finished.
  using Interrupted = std::function<void(RecordingInterruption)>;

  RecordingSession(std::optional<std::string> server, std::string path, RecordConfig config,
                   std::shared_ptr<AmplitudeTap> tap, Interrupted onInterrupted,
                   std::string encoderExecutable = EncoderProcess::executablePath());
  ~RecordingSession();
  RecordingSession(const RecordingSession &) = delete;
  RecordingSession &operator=(const RecordingSession &) = delete;

  // Creates the file (an unwritable folder fails before the device is touched), then opens the
  // device while the worker starts the encoder's process; returns when both are done and audio
  // flows. The encoder sets itself up meanwhile; a failure there ends the recording by itself.
  // A start that fails removes the file again.
  void start();
  // Ends the capture, encodes the rest, writes the index; the path. A recording that was
  // interrupted was finished then and gives its path too; a file that could not be finished
  // throws here.
  std::string finish();
  // Ends the recording at this moment: what the capture delivers afterwards is not recorded, and
  // a device that goes away afterwards interrupts nothing. Called on the main thread when the
  // stop is requested, before the finish runs elsewhere.
  void requestStop() { stopRequested_.store(true); }

private:
  // Samples per batch until the encoder's process says its own (AAC's frame, mono).
  static constexpr std::size_t kDefaultFrameSamples = 1024;

  void encodeLoop();
  // Hands a batch to the spool and to the encoder's process, if they are still there.
  void keepAndEncode(std::span<const std::int16_t> batch);
  // Finishes the file: by the encoder's process, else from the spool; the failure, if any.
  std::optional<std::string> finishFile();
  // The encoder's process is gone for `reason`: it is logged, and the spool carries the rest.
  void loseEncoder(const std::string &reason);
  // Any thread: the recording cannot go on. The first reason counts; after a stop request none.
  void interrupt(RecordingInterruption::Reason reason, const std::string &message);
  bool takingAudio() const { return !stopRequested_.load() && !interrupted_.load(); }

  std::optional<std::string> server_;
  std::string path_;
  RecordConfig config_;
  std::shared_ptr<AmplitudeTap> tap_;
  Interrupted onInterrupted_;
  std::string encoderExecutable_;
  std::unique_ptr<RecordingFile> file_;
  std::unique_ptr<SampleSpool> spool_;
  std::unique_ptr<EncoderProcess> encoder_;
  // Why the encoder's process was lost, once it was (the first reason).
  std::optional<std::string> encoderLoss_;
  std::unique_ptr<PulseConnection> connection_;
  std::unique_ptr<PulseCapture> capture_;
  std::thread worker_;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Captured samples the worker has not taken yet; it wakes for whole encoder frames.
  SampleBatcher captured_{kDefaultFrameSamples};
  bool ending_ = false;
  // The start failed: the worker ends without finishing anything.
  bool abandoned_ = false;
  std::optional<RecordingInterruption> interruption_;
  // The file could not be finished.
  std::optional<std::string> finishFailure_;
  bool finished_ = false;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> interrupted_{false};
  bool encoderReady_ = false;
};

} // namespace platform::audio_detail
