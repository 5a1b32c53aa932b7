#include "recording_session.h"

#include "../common/recording_file.h"

#include <cstring>

namespace platform::audio_detail {

void AmplitudeTap::connect(std::weak_ptr<engine::Stream<Amplitude>> stream,
                           std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  stream_ = std::move(stream);
  interval_ = interval;
  restartMeter();
}

void AmplitudeTap::setSampleRate(int sampleRate) {
  std::lock_guard lock(mutex_);
  sampleRate_ = sampleRate;
  restartMeter();
}

void AmplitudeTap::restartMeter() {
  meter_.reset();
  if (interval_.count() <= 0) {
    return;
  }
  meter_.emplace(std::int64_t(sampleRate_) * interval_.count() / 1000,
                 [this](const Amplitude &reading) {
                   if (auto stream = stream_.lock()) {
                     stream->publish(reading);
                   }
                 });
}

void AmplitudeTap::feed(std::span<const std::int16_t> samples) {
  std::lock_guard lock(mutex_);
  if (meter_ && !stream_.expired()) {
    meter_->feed(samples);
  }
}

RecordingSession::RecordingSession(std::optional<std::string> server, std::string path,
                                   RecordConfig config, std::shared_ptr<AmplitudeTap> tap)
    : server_(std::move(server)), path_(std::move(path)), config_(std::move(config)),
      tap_(std::move(tap)) {}

RecordingSession::~RecordingSession() {
  try {
    finish();
  } catch (...) {
    // Released without a stop: the file stays as far as it was written.
  }
}

void RecordingSession::start() {
  createRecordingFile(path_);
  // The encoder takes longer to set up than the device to open: the worker sets it up while the
  // device opens, and samples that arrive meanwhile wait in the queue.
  worker_ = std::thread([this] { encodeLoop(); });
  connection_ = std::make_unique<PulseConnection>(server_);
  tap_->setSampleRate(config_.sampleRate * config_.numChannels);
  capture_ = std::make_unique<PulseCapture>(
      *connection_, PulseCapture::Callbacks{[this](std::span<const std::int16_t> samples) {
                                              if (stopRequested_.load()) {
                                                return; // after the stop request
                                              }
                                              tap_->feed(samples);
                                              std::lock_guard lock(mutex_);
                                              queue_.emplace_back(samples.begin(), samples.end());
                                              wake_.notify_all();
                                            },
                                            [this](const std::string &message) { fail(message); }});
  std::exception_ptr failure;
  try {
    capture_->open(config_.device, config_.sampleRate, config_.numChannels);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return encoderReady_ || encoderFailure_; });
    if (!failure && encoderFailure_) {
      failure = std::make_exception_ptr(AudioError(*encoderFailure_));
    }
  }
  if (failure) {
    finished_ = true; // nothing recorded: the stop has nothing to finish
    capture_.reset();
    connection_.reset();
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
      wake_.notify_all();
    }
    worker_.join();
    std::rethrow_exception(failure);
  }
}

void RecordingSession::fail(const std::string &message) {
  std::lock_guard lock(mutex_);
  if (!failure_) {
    failure_ = message;
  }
}

void RecordingSession::encodeLoop() {
  try {
    encoder_ = std::make_unique<AudioFileEncoder>(path_, config_.encoder, config_.sampleRate,
                                                  config_.numChannels, config_.bitRate);
  } catch (const std::exception &error) {
    std::lock_guard lock(mutex_);
    encoderFailure_ = error.what();
    wake_.notify_all();
    return;
  }
  std::unique_lock lock(mutex_);
  encoderReady_ = true;
  wake_.notify_all();
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });

    auto chunks = std::exchange(queue_, {});
    const bool ending = ending_;
    const bool failed = failure_.has_value();
    lock.unlock();
    std::optional<std::string> error;
    try {
      if (!failed) {
        for (const auto &chunk : chunks) {
          encoder_->write(chunk);
        }
      }
      if (ending) {
        encoder_->finish();
      }
    } catch (const std::exception &failure) {
      error = failure.what();
    }
    lock.lock();
    if (error && !failure_) {
      failure_ = error;
    }
    if (ending) {
      return;
    }
  }
}

std::string RecordingSession::finish() {
  if (finished_) {
    return path_;
  }
  finished_ = true;
  if (capture_) {
    capture_->close();
  }
  capture_.reset();
  connection_.reset();
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    wake_.notify_all();
  }
  if (worker_.joinable()) {
    worker_.join();
  }
  encoder_.reset();
  std::lock_guard lock(mutex_);
  if (failure_) {
    throw AudioError(*failure_);
  }
  return path_;
}

} // namespace platform::audio_detail
