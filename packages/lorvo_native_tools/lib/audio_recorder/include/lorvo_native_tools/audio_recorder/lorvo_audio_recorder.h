#pragma once

#include "platform/audio/audio_recorder.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_native_tools {

// The one way of the dictation to the recorder service: it holds the current recorder instance
// and starts every recording with the same configuration (128000 bit/s, 16000 Hz, one channel,
// no gain control, echo cancellation or noise suppression, pause on an interruption). Failures
// of the recorder reach the caller unchanged (platform::AudioError). Main thread.
class LorvoAudioRecorder {
public:
  static constexpr int kBitRate = 128000;
  static constexpr int kSampleRate = 16000;
  static constexpr int kChannels = 1;

  // On the recorder service installed in the engine's service registry.
  LorvoAudioRecorder();
  explicit LorvoAudioRecorder(std::shared_ptr<platform::AudioRecorderPlatform> platform);

  // The configuration of every recording.
  static platform::RecordConfig recordConfig(platform::AudioEncoder encoder,
                                             std::optional<platform::AudioInputDevice> device);

  // Starts recording into `path`; completes when the recorder has started.
  QCoro::Task<> start(std::string path, platform::AudioEncoder encoder,
                      std::optional<platform::AudioInputDevice> device);
  // Stops; the path of the written file, or none.
  QCoro::Task<std::optional<std::string>> stop();
  // Releases the current recorder instance and waits for it.
  QCoro::Task<> dispose();
  // Replaces the recorder instance by a new one at once, so that the next start never meets the
  // old instance while it is still being released, and waits for the old one's release.
  QCoro::Task<> reset();

  // The level readings of the current instance, one per `interval`.
  std::shared_ptr<engine::Stream<platform::Amplitude>>
  streamAmplitude(std::chrono::milliseconds interval);
  // Why a recording of the current instance ended by itself (the device went away, the file
  // could take no more). Listen before the start: a new instance comes with each reset.
  engine::Stream<platform::RecordingInterruption> &interruptions();
  QCoro::Task<std::vector<platform::AudioInputDevice>> listInputDevices();

  // The recorder service of the engine's service registry; throws std::logic_error when none is
  // installed.
  static std::shared_ptr<platform::AudioRecorderPlatform> installedPlatform();

private:
  std::shared_ptr<platform::AudioRecorderPlatform> platform_;
  std::shared_ptr<platform::AudioRecorder> recorder_;
};

} // namespace lorvo_native_tools
