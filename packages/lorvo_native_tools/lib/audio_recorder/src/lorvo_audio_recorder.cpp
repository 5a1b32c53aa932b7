/*
 * Wraps the platform's audio recorder service. It holds the service and one current recorder
 * instance, created at construction. start, stop and dispose forward to whichever instance is
 * current, and reset swaps in a fresh instance. The amplitude and interruption streams come from
 * the current instance, so a listener taken before a reset stays on the old one.
 */
#include "lorvo_native_tools/audio_recorder/lorvo_audio_recorder.h"

#include "engine/service_registry.h"

#include <stdexcept>

namespace lorvo_native_tools {

std::shared_ptr<platform::AudioRecorderPlatform> LorvoAudioRecorder::installedPlatform() {
  auto platform = engine::ServiceRegistry::global().find<platform::AudioRecorderPlatform>();
  if (!platform) {
    throw std::logic_error("No audio recorder service is installed");
  }
  return platform;
}

// Throws std::logic_error before any instance is created when no recorder service is installed.
LorvoAudioRecorder::LorvoAudioRecorder() : LorvoAudioRecorder(installedPlatform()) {}

LorvoAudioRecorder::LorvoAudioRecorder(std::shared_ptr<platform::AudioRecorderPlatform> platform)
    : platform_(std::move(platform)), recorder_(platform_->createRecorder()) {}

platform::RecordConfig
LorvoAudioRecorder::recordConfig(platform::AudioEncoder encoder,
                                 std::optional<platform::AudioInputDevice> device) {
  platform::RecordConfig config;
  config.encoder = encoder;
  config.bitRate = kBitRate;
  config.sampleRate = kSampleRate;
  config.numChannels = kChannels;
  config.device = std::move(device);
  config.autoGain = false;
  config.echoCancel = false;
  config.noiseSuppress = false;
  config.interruption = platform::AudioInterruptionMode::pause;
  return config;
}

QCoro::Task<> LorvoAudioRecorder::start(std::string path, platform::AudioEncoder encoder,
                                        std::optional<platform::AudioInputDevice> device) {
  // The local copy keeps this instance alive in the coroutine frame while the call is awaited,
  // even if reset replaces recorder_ meanwhile.
  auto recorder = recorder_;
  auto starting = recorder->start(std::move(path), recordConfig(encoder, std::move(device)));
  co_await std::move(starting);
}

QCoro::Task<std::optional<std::string>> LorvoAudioRecorder::stop() {
  auto recorder = recorder_;
  auto stopping = recorder->stop();
  std::optional<std::string> path = co_await std::move(stopping);
  co_return path;
}

QCoro::Task<> LorvoAudioRecorder::dispose() {
  auto recorder = recorder_;
  auto disposing = recorder->dispose();
  co_await std::move(disposing);
}

QCoro::Task<> LorvoAudioRecorder::reset() {
  // recorder_ points to the new instance before the old one's release is awaited. A start issued
  // during that wait therefore uses the new instance.
  auto old = std::exchange(recorder_, platform_->createRecorder());
  auto disposing = old->dispose();
  co_await std::move(disposing);
}

std::shared_ptr<engine::Stream<platform::Amplitude>>
LorvoAudioRecorder::streamAmplitude(std::chrono::milliseconds interval) {
  return recorder_->onAmplitudeChanged(interval);
}

engine::Stream<platform::RecordingInterruption> &LorvoAudioRecorder::interruptions() {
  return recorder_->interruptions();
}

QCoro::Task<std::vector<platform::AudioInputDevice>> LorvoAudioRecorder::listInputDevices() {
  // The copy keeps the service alive across the co_await.
  auto platform = platform_;
  auto listing = platform->listInputDevices();
  std::vector<platform::AudioInputDevice> devices = co_await std::move(listing);
  co_return devices;
}

} // namespace lorvo_native_tools
