#include "recording_session.h"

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
  encoder_ = std::make_unique<AudioFileEncoder>(path_, config_.encoder, config_.sampleRate,
                                                config_.numChannels, config_.bitRate);
  connection_ = std::make_unique<PulseConnection>(server_);
  tap_->setSampleRate(config_.sampleRate * config_.numChannels);
  capture_ = std::make_unique<PulseCapture>(
      *connection_, PulseCapture::Callbacks{[this](std::span<const std::int16_t> samples) {
                                              tap_->feed(samples);
                                              std::lock_guard lock(mutex_);
                                              queue_.emplace_back(samples.begin(), samples.end());
                                              wake_.notify_one();
                                            },
                                            [this](const std::string &message) { fail(message); }});
  worker_ = std::thread([this] { encodeLoop(); });
  try {
    capture_->open(config_.device, config_.sampleRate, config_.numChannels);
  } catch (...) {
    finished_ = true; // nothing recorded: do not wait for a finish
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
      wake_.notify_one();
    }
    worker_.join();
    capture_.reset();
    connection_.reset();
    throw;
  }
}

void RecordingSession::fail(const std::string &message) {
  std::lock_guard lock(mutex_);
  if (!failure_) {
    failure_ = message;
  }
}

void RecordingSession::encodeLoop() {
  std::unique_lock lock(mutex_);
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
    wake_.notify_one();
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
