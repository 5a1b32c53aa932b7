#pragma once

#include "platform/audio/audio_types.h"

#include "../common/level_meter.h"
#include "audio_file_encoder.h"
#include "pulse_connection.h"

#include "engine/stream.h"

#include <atomic>
#include <condition_variable>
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

// One recording into one file: the encoder, the capture and the worker thread that encodes what
// the capture delivers. start() and finish() block and run on a worker thread of the recorder.
class RecordingSession {
public:
  RecordingSession(std::optional<std::string> server, std::string path, RecordConfig config,
                   std::shared_ptr<AmplitudeTap> tap);
  ~RecordingSession();
  RecordingSession(const RecordingSession &) = delete;
  RecordingSession &operator=(const RecordingSession &) = delete;

  // Checks that the file can be written (before the device is touched), then opens the device
  // while the worker sets up the encoder; returns when both are ready and audio flows.
  void start();
  // Ends the capture, encodes the rest, writes the index; the path. A failure while recording
  // (device gone, disk full) is thrown here, after the file has been finished as far as it can.
  std::string finish();
  // Ends the recording at this moment: what the capture delivers afterwards is not recorded.
  // Called on the main thread when the stop is requested, before the finish runs elsewhere.
  void requestStop() { stopRequested_.store(true); }

private:
  void encodeLoop();
  void fail(const std::string &message);

  std::optional<std::string> server_;
  std::string path_;
  RecordConfig config_;
  std::shared_ptr<AmplitudeTap> tap_;
  std::unique_ptr<AudioFileEncoder> encoder_;
  std::unique_ptr<PulseConnection> connection_;
  std::unique_ptr<PulseCapture> capture_;
  std::thread worker_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::vector<std::int16_t>> queue_;
  bool ending_ = false;
  std::optional<std::string> failure_;
  bool finished_ = false;
  std::atomic<bool> stopRequested_{false};
  bool encoderReady_ = false;
  std::optional<std::string> encoderFailure_;
};

} // namespace platform::audio_detail
