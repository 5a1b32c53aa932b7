#include "recording_session.h"

#include "../common/recording_format.h"
#include "spool_encoding.h"

#include <QLoggingCategory>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::audio_detail {

namespace {

Q_LOGGING_CATEGORY(lcRecording, "lorvo.platform.audio.recording")

} // namespace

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
                                   Interrupted onInterrupted, std::string encoderExecutable)
    : server_(std::move(server)), path_(std::move(path)), config_(std::move(config)),
      tap_(std::move(tap)), onInterrupted_(std::move(onInterrupted)),
      encoderExecutable_(std::move(encoderExecutable)) {}

RecordingSession::~RecordingSession() {
  try {
    finish();
  } catch (...) {
    // Released without a stop: the file stays as far as it was written.
  }
}

void RecordingSession::start() {
  checkRecordingFormat(config_.sampleRate, config_.numChannels);
  // An unwritable folder, or a disk without room for the file's header and index, fails before
  // the device is touched.
  file_ = std::make_unique<RecordingFile>(path_);
  if (const int refused = file_->reserve(RecordingFile::kRoomToStart)) {
    file_.reset();
    ::unlink(path_.c_str());
    throw AudioError("Cannot write the recording file " + path_ + ": " + std::strerror(refused));
  }
  try {
    spool_ = std::make_unique<SampleSpool>(path_ + ".spool");
  } catch (const AudioError &error) {
    // The recording goes on as far as its encoder takes it.
    qCWarning(lcRecording, "%s", error.what());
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
    wake_.wait(lock, [this] { return encoderReady_; });
  }
  if (failure) {
    finished_ = true; // nothing recorded: the stop has nothing to finish
    capture_.reset();
    connection_.reset();
    {
      std::lock_guard lock(mutex_);
      abandoned_ = true;
      wake_.notify_all();
    }
    worker_.join();
    encoder_.reset();
    file_.reset();
    // A recording that never started leaves nothing behind (a header alone plays nowhere).
    ::unlink(path_.c_str());
    if (spool_) {
      spool_->remove();
    }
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
                                         config_.numChannels, config_.bitRate, encoderExecutable_);
  } catch (const std::exception &error) {
    loseEncoder(error.what());
  }
  file_.reset();
  std::vector<std::int16_t> batch;
  batch.reserve(kDefaultFrameSamples * std::size_t(config_.numChannels) * 4);
  std::unique_lock lock(mutex_);
  captured_.setFrameSamples(encoder_ ? encoder_->frameSamples()
                                     : kDefaultFrameSamples * std::size_t(config_.numChannels));
  encoderReady_ = true;
  wake_.notify_all();
  for (;;) {
    wake_.wait(lock,
               [this] { return abandoned_ || ending_ || interruption_ || captured_.frameReady(); });
    if (abandoned_) {
      return; // the start failed: nothing is finished
    }

    captured_.takeInto(batch);
    const bool ending = ending_;
    lock.unlock();
    keepAndEncode(batch);
    lock.lock();
    const bool interrupted = interruption_.has_value();
    if (!ending && !interrupted) {
      continue;
    }
    // The recording is over: finish the file now, so that it plays whether or not a stop follows.
    lock.unlock();
    const std::optional<std::string> finishError = finishFile();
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

void RecordingSession::keepAndEncode(std::span<const std::int16_t> batch) {
  if (spool_ && !spool_->append(batch)) {
    // A full disk: the spool gives its room back, and the encoder goes on alone.
    qCWarning(lcRecording, "The recording's samples cannot be kept in %s: %s",
              spool_->path().c_str(), std::strerror(errno));
    spool_->remove();
    spool_.reset();
  }
  if (!encoder_) {
    return;
  }
  // Samples captured before an interruption still belong to the recording; after a full disk
  // the encoder takes nothing more.
  try {
    encoder_->write(batch);
  } catch (const EncoderLost &lost) {
    loseEncoder(lost.what());
  } catch (const std::exception &failure) {
    // A full disk: the recording ends here, and the reserve still takes the index.
    interrupt(RecordingInterruption::Reason::writeFailed, failure.what());
  }
}

void RecordingSession::loseEncoder(const std::string &reason) {
  encoder_.reset();
  if (!encoderLoss_) {
    encoderLoss_ = reason;
  }
  qCWarning(lcRecording, "%s; %s", reason.c_str(),
            spool_ ? "the recording is encoded again from its samples at its end"
                   : "the recording's samples were not kept, it ends as far as it was encoded");
}

std::optional<std::string> RecordingSession::finishFile() {
  if (encoder_) {
    try {
      encoder_->finish();
      encoder_.reset();
      if (spool_) {
        spool_->remove();
      }
      return std::nullopt;
    } catch (const std::exception &failure) {
      loseEncoder(failure.what());
    }
  }
  if (!spool_) {
    return encoderLoss_;
  }
  try {
    encodeSpoolInProcess(spool_->path(), path_, config_);
  } catch (const std::exception &failure) {
    // The samples stay in the spool.
    qCWarning(lcRecording, "The recording could not be encoded again from %s: %s",
              spool_->path().c_str(), failure.what());
    return "The recording could not be finished: " + *encoderLoss_ +
           "; encoding it again failed: " + failure.what();
  }
  qCInfo(lcRecording, "The recording was encoded again from its samples");
  spool_->remove();
  return std::nullopt;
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
