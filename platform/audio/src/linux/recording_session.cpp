#include "recording_session.h"

#include <unistd.h>

#include <cstring>
#include <utility>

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
                                   RecordConfig config, std::shared_ptr<AmplitudeTap> tap,
                                   Interrupted onInterrupted)
    : server_(std::move(server)), path_(std::move(path)), config_(std::move(config)),
      tap_(std::move(tap)), onInterrupted_(std::move(onInterrupted)) {}

RecordingSession::~RecordingSession() {
  try {
    finish();
  } catch (...) {
    // Released without a stop: the file stays as far as it was written.
  }
}

void RecordingSession::start() {
  // An unwritable folder, or a disk without room for the file's header and index, fails before
  // the device is touched.
  file_ = std::make_unique<RecordingFile>(path_);
  if (const int refused = file_->reserve(RecordingFile::kRoomToStart)) {
    file_.reset();
    ::unlink(path_.c_str());
    throw AudioError("Cannot write the recording file " + path_ + ": " + std::strerror(refused));
  }
  // The encoder's process is started while the device opens; samples that arrive meanwhile wait
  // in the queue, and the process takes them while it is still loading.
  worker_ = std::thread([this] { encodeLoop(); });
  std::exception_ptr failure;
  try {
    connection_ = std::make_unique<PulseConnection>(server_);
    tap_->setSampleRate(config_.sampleRate * config_.numChannels);
    capture_ = std::make_unique<PulseCapture>(
        *connection_,
        PulseCapture::Callbacks{[this](std::span<const std::int16_t> samples) {
                                  if (!takingAudio()) {
                                    return; // after the stop request or the interruption
                                  }
                                  tap_->feed(samples);
                                  std::lock_guard lock(mutex_);
                                  if (captured_.add(samples)) {
                                    wake_.notify_all();
                                  }
                                },
                                [this](const std::string &message) {
                                  interrupt(RecordingInterruption::Reason::inputLost, message);
                                }});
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
    encoder_.reset();
    file_.reset();
    // A recording that never started leaves nothing behind (a header alone plays nowhere).
    ::unlink(path_.c_str());
    std::rethrow_exception(failure);
  }
}

void RecordingSession::interrupt(RecordingInterruption::Reason reason, const std::string &message) {
  if (stopRequested_.load()) {
    return; // the recording ended at its stop request
  }
  std::lock_guard lock(mutex_);
  if (interruption_) {
    return;
  }
  interruption_ = RecordingInterruption{reason, message};
  interrupted_.store(true);
  wake_.notify_all();
}

void RecordingSession::encodeLoop() {
  try {
    encoder_ =
        std::make_unique<EncoderProcess>(std::move(file_), config_.encoder, config_.sampleRate,
                                         config_.numChannels, config_.bitRate);
  } catch (const std::exception &error) {
    std::lock_guard lock(mutex_);
    encoderFailure_ = error.what();
    wake_.notify_all();
    return;
  }
  std::vector<std::int16_t> batch;
  batch.reserve(encoder_->frameSamples() * 4);
  std::unique_lock lock(mutex_);
  captured_.setFrameSamples(encoder_->frameSamples());
  encoderReady_ = true;
  wake_.notify_all();
  for (;;) {
    wake_.wait(lock, [this] {
      return ending_ || interruption_ || captured_.frameReady();
    });

    captured_.takeInto(batch);
    const bool ending = ending_;
    lock.unlock();
    // Samples captured before an interruption still belong to the recording; after a full disk
    // the encoder takes nothing more.
    try {
      encoder_->write(batch);
    } catch (const std::exception &failure) {
      // A full disk: the recording ends here, and the reserve still takes the index.
      interrupt(RecordingInterruption::Reason::writeFailed, failure.what());
    }
    lock.lock();
    const bool interrupted = interruption_.has_value();
    if (!ending && !interrupted) {
      continue;
    }
    // The recording is over: finish the file now, so that it plays whether or not a stop follows.
    lock.unlock();
    std::optional<std::string> finishError;
    try {
      encoder_->finish();
    } catch (const std::exception &failure) {
      finishError = failure.what();
    }
    lock.lock();
    finishFailure_ = finishError;
    const std::optional<RecordingInterruption> report = interruption_;
    lock.unlock();
    if (report && onInterrupted_) {
      onInterrupted_(*report);
    }
    return;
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
  if (finishFailure_) {
    throw AudioError(*finishFailure_);
  }
  return path_;
}

} // namespace platform::audio_detail
