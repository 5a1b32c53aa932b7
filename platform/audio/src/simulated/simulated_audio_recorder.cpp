/*
 * Simulates recording: the platform stands in for the device list and the input, and each recorder
 * derives what it captured from elapsed clock time. The input is a function from sample index to a
 * 16-bit value, taken from a WAV file's first channel or from a sine. Start and stop pass through
 * RecorderOperationOrder, answer on a later turn or wait on gates the platform releases, and can
 * take one-shot scripted failures. The mono WAV file is written at stop, or at once when the
 * platform interrupts the recording.
 */
#include "platform/audio/simulated_audio_recorder.h"

#include "../common/level_meter.h"
#include "../common/recording_file.h"
#include "../common/wav_file.h"

#include "runtime/clock.h"
#include "runtime/next_turn.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

runtime::Clock &clock() {
  return runtime::Clock::current();
}

constexpr const char *kInputLost = "The input device went away during the recording";

QByteArray readFile(const std::string &path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw AudioError("Cannot read " + path + ": " + file.errorString().toStdString());
  }
  return file.readAll();
}

} // namespace

SimulatedAudioInput::SimulatedAudioInput() = default;

SimulatedAudioInput::SimulatedAudioInput(Generator generator, int sampleRate)
    : generator_(std::move(generator)), sampleRate_(sampleRate) {}

SimulatedAudioInput SimulatedAudioInput::fromWavFile(const std::string &path) {
  auto audio = audio_detail::decodeWav(readFile(path));
  if (!audio) {
    throw AudioError(path + " is no 16-bit PCM WAVE file");
  }
  auto samples = std::make_shared<std::vector<std::int16_t>>();
  // Keeps the first channel of each frame: stereo L0 R0 L1 R1 becomes L0 L1.
  for (std::size_t i = 0; i < audio->samples.size(); i += std::size_t(audio->channels)) {
    samples->push_back(audio->samples[i]);
  }
  return SimulatedAudioInput(
      [samples](std::int64_t index) {
        return index >= 0 && std::size_t(index) < samples->size() ? (*samples)[std::size_t(index)]
                                                                  : std::int16_t(0);
      },
      audio->sampleRate);
}

// The peak is chosen so the RMS lands at dbfs relative to 32768: -20 dBFS gives 32768 × 0.1 ×
// 1.414 ≈ 4634. Near 0 dBFS the peak exceeds the 16-bit range, so the clamp clips the wave and the
// RMS falls short.
SimulatedAudioInput SimulatedAudioInput::sine(double dbfs, double frequency, int sampleRate) {
  // The RMS of a sine is its peak / sqrt(2).
  const double peak = 32768.0 * std::pow(10.0, dbfs / 20.0) * std::numbers::sqrt2;
  return SimulatedAudioInput(
      [peak, frequency, sampleRate](std::int64_t index) {
        const double value =
            peak * std::sin(2 * std::numbers::pi * frequency * double(index) / sampleRate);
        return std::int16_t(std::clamp(std::lround(value), -32768L, 32767L));
      },
      sampleRate);
}

SimulatedAudioRecorder::SimulatedAudioRecorder(
    std::shared_ptr<SimulatedAudioRecorderPlatform> platform)
    : platform_(platform) {}

std::int64_t SimulatedAudioRecorder::capturedSamples() const {
  using State = audio_detail::RecorderOperationOrder::State;
  if (order_.state() != State::recording && order_.state() != State::stopping) {
    return 0;
  }
  const auto end = endedAt_.value_or(clock().steadyNow());
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(end - startedAt_);
  // Example: 1.5 s at 48000 Hz is 1,500,000 µs × 48000 / 1,000,000 = 72000 samples. After an
  // interruption, endedAt_ freezes the count.
  return elapsed.count() * config_.sampleRate / 1'000'000;
}

QCoro::Task<> SimulatedAudioRecorder::start(std::string path, RecordConfig config) {
  const auto ticket = order_.beginStart();
  auto platform = platform_.lock();
  if (!platform) {
    order_.endStart(false);
    throw AudioError("The recorder service is gone");
  }
  // The attempt is logged before any check, so failed starts also appear in starts_.
  platform->starts_.push_back({path, config});
  std::weak_ptr<SimulatedAudioRecorder> weak = weak_from_this();
  std::exception_ptr failure;
  try {
    if (platform->holdStarts_) {
      engine::OneShotResult<void> gate;
      platform->heldStarts_.push_back(gate);
      auto waiting = gate.wait();
      co_await std::move(waiting);
    } else {
      // Like a device, answer on a later turn of the event loop.
      auto turn = runtime::nextTurn();
      co_await std::move(turn);
    }
    if (platform->startFailure_) {
      throw AudioError(*std::exchange(platform->startFailure_, std::nullopt));
    }
    if (config.device &&
        std::ranges::find(platform->devices_, *config.device) == platform->devices_.end()) {
      throw AudioError("The input device \"" + config.device->label + "\" is not available");
    }
    audio_detail::createRecordingFile(path);
    // The file is opened and truncated here only to prove it can be written; its samples are
    // written at stop or interruption.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw AudioError("Cannot write the recording file " + path + ": " +
                       file.errorString().toStdString());
    }
  } catch (...) {
    // Held until the recorder is known to still exist, so endStart learns the outcome before the
    // error is rethrown.
    failure = std::current_exception();
  }
  auto self = weak.lock();
  if (!self) {
    co_return;
  }
  const bool runs = self->order_.endStart(!failure);
  if (failure) {
    std::rethrow_exception(failure);
  }
  if (!runs) {
    co_return; // released meanwhile
  }
  // State from an earlier recording is cleared, so this one counts samples and tracks its peak
  // afresh.
  self->path_ = std::move(path);
  self->config_ = std::move(config);
  self->failure_.reset();
  self->endedAt_.reset();
  self->maxLevel_ = Amplitude::kSilenceDbfs;
  self->startedAt_ = clock().steadyNow();
  self->startLevels();
}

void SimulatedAudioRecorder::startLevels() {
  running_ = std::make_unique<runtime::Lifetime>();
  // running_ is replaced even when nobody listens, so an earlier level loop ends.
  if (levelInterval_.count() <= 0 || levels_.expired()) {
    return;
  }
  std::weak_ptr<SimulatedAudioRecorder> weak = weak_from_this();
  levelTimer_ = clock().repeating(levelInterval_, *running_, [weak] {
    auto self = weak.lock();
    auto platform = self ? self->platform_.lock() : nullptr;
    auto stream = self ? self->levels_.lock() : nullptr;
    if (!self || !platform || !stream) {
      if (self) {
        self->levelTimer_.cancel(); // nobody listens any more
      }
      return;
    }
    const std::int64_t end = self->capturedSamples();
    // Each reading covers one interval of samples ending at the current capture point: 100 ms at
    // 48000 Hz is 4800 samples, or fewer near the start.
    const std::int64_t window = self->levelInterval_.count() * self->config_.sampleRate / 1000;
    std::vector<std::int16_t> samples;
    for (std::int64_t i = std::max<std::int64_t>(0, end - window); i < end; ++i) {
      samples.push_back(platform->input_.sampleAt(i));
    }
    const double current = audio_detail::rmsDbfs(samples);
    self->maxLevel_ = std::max(self->maxLevel_, current);
    stream->publish(Amplitude{current, self->maxLevel_});
  });
}

QCoro::Task<std::optional<std::string>> SimulatedAudioRecorder::stop() {
  std::weak_ptr<SimulatedAudioRecorder> weak = weak_from_this();
  // A stop issued during a start waits for it, then returns nothing if that start failed or was
  // released.
  auto waiting = order_.untilStartEnded();
  co_await std::move(waiting);
  auto self = weak.lock();
  auto platform = platform_.lock();
  if (!self || !platform || !order_.isRecording()) {
    std::optional<std::string> none;
    co_return none;
  }
  ++platform->stops_;
  // Counted before the hold, so the file's length is fixed when stop is called, not when a held
  // stop is let go.
  const std::int64_t count = capturedSamples();
  order_.beginStop();
  running_.reset();
  if (platform->holdStops_) {
    engine::OneShotResult<void> gate;
    platform->heldStops_.push_back(gate);
    auto waiting = gate.wait();
    co_await std::move(waiting);
  } else {
    auto turn = runtime::nextTurn();
    co_await std::move(turn);
  }
  self = weak.lock();
  if (!self) {
    std::optional<std::string> none;
    co_return none;
  }
  order_.endStop();
  // A one-shot script flag: this stop ends the recording but yields no file.
  if (std::exchange(platform->stopWithoutFile_, false)) {
    std::optional<std::string> none;
    co_return none;
  }
  if (!endedAt_) {
    writeFile(count);
  }
  if (failure_) {
    throw AudioError(*failure_);
  }
  if (platform->stopFailure_) {
    throw AudioError(*std::exchange(platform->stopFailure_, std::nullopt));
  }
  std::optional<std::string> path = path_;
  co_return path;
}

// Rebuilds the whole mono file from the input's first count samples; nothing is written if the
// platform is gone.
void SimulatedAudioRecorder::writeFile(std::int64_t count) {
  auto platform = platform_.lock();
  if (!platform) {
    return;
  }
  audio_detail::PcmAudio audio;
  audio.sampleRate = config_.sampleRate;
  audio.channels = 1;
  audio.samples.reserve(std::size_t(count));
  for (std::int64_t i = 0; i < count; ++i) {
    audio.samples.push_back(platform->input_.sampleAt(i));
  }
  QFile file(QString::fromStdString(path_));
  const QByteArray bytes = audio_detail::encodeWav(audio);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    throw AudioError("Writing the recording failed: " + file.errorString().toStdString());
  }
}

void SimulatedAudioRecorder::interrupt(RecordingInterruption interruption) {
  // Only the first interruption of a running recording counts; later ones, and recorders that are
  // not recording, are ignored.
  if (!order_.isRecording() || endedAt_) {
    return;
  }
  const std::int64_t count = capturedSamples();
  endedAt_ = clock().steadyNow();
  running_.reset(); // no more levels
  // The error is kept rather than thrown, so the interruption is still published and the following
  // stop reports it.
  try {
    writeFile(count);
  } catch (const AudioError &error) {
    failure_ = error.what();
  }
  interruptions_.publish(std::move(interruption));
}

QCoro::Task<> SimulatedAudioRecorder::dispose() {
  running_.reset();
  order_.release();
  if (auto platform = platform_.lock()) {
    ++platform->disposals_;
  }
  co_return;
}

std::shared_ptr<engine::Stream<Amplitude>>
SimulatedAudioRecorder::onAmplitudeChanged(std::chrono::milliseconds interval) {
  auto stream = std::make_shared<engine::Stream<Amplitude>>();
  // Only the most recent stream receives levels, and it is held weakly, so the ticks stop once the
  // caller drops it.
  levels_ = stream;
  levelInterval_ = interval;
  if (order_.isRecording() && !endedAt_) {
    startLevels();
  }
  return stream;
}

std::shared_ptr<AudioRecorder> SimulatedAudioRecorderPlatform::createRecorder() {
  auto recorder = std::make_shared<SimulatedAudioRecorder>(shared_from_this());
  ++created_;
  last_ = recorder;
  // Recorders are tracked weakly, so device changes can interrupt them without keeping them alive.
  recorders_.push_back(recorder);
  return recorder;
}

QCoro::Task<std::vector<AudioInputDevice>> SimulatedAudioRecorderPlatform::listInputDevices() {
  // Devices and failure are copied before the turn, so changes made in the meantime do not affect
  // this answer.
  std::vector<AudioInputDevice> devices = devices_;
  std::optional<std::string> failure = listFailure_;
  auto turn = runtime::nextTurn();
  co_await std::move(turn);
  if (failure) {
    throw AudioError(*failure);
  }
  co_return devices;
}

void SimulatedAudioRecorderPlatform::setInputDevices(std::vector<AudioInputDevice> devices) {
  devices_ = std::move(devices);
  for (const auto &weak : recorders_) {
    auto recorder = weak.lock();
    // Only recordings bound to an explicit device that has vanished are interrupted; recordings
    // without a device keep going.
    if (recorder && recorder->isRecording() && recorder->config_.device &&
        std::ranges::find(devices_, *recorder->config_.device) == devices_.end()) {
      recorder->interrupt({RecordingInterruption::Reason::inputLost, kInputLost});
    }
  }
  deviceChanges_.publish(devices_);
}

void SimulatedAudioRecorderPlatform::loseDevice() {
  for (const auto &weak : recorders_) {
    if (auto recorder = weak.lock()) {
      recorder->interrupt({RecordingInterruption::Reason::inputLost, kInputLost});
    }
  }
}

void SimulatedAudioRecorderPlatform::failWriting(std::string message) {
  for (const auto &weak : recorders_) {
    if (auto recorder = weak.lock()) {
      recorder->interrupt({RecordingInterruption::Reason::writeFailed, message});
    }
  }
}

int SimulatedAudioRecorderPlatform::releaseStarts() {
  // Taking the list first means gates added while these complete stay held until the next call;
  // the return value counts only the gates released now.
  auto held = std::exchange(heldStarts_, {});
  for (auto &gate : held) {
    gate.complete();
  }
  return int(held.size());
}

int SimulatedAudioRecorderPlatform::releaseStops() {
  auto held = std::exchange(heldStops_, {});
  for (auto &gate : held) {
    gate.complete();
  }
  return int(held.size());
}

} // namespace platform
