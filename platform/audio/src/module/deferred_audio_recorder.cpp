#include "deferred_audio_recorder.h"

namespace platform::audio_module {

DeferredAudioRecorder::DeferredAudioRecorder(std::function<std::shared_ptr<AudioRecorder>()> make)
    : make_(std::move(make)) {}

AudioRecorder &DeferredAudioRecorder::backend() {
  if (!backend_) {
    backend_ = make_();
    backend_->interruptions().listen(
        forwarding_, [this](const RecordingInterruption &value) { interruptions_.publish(value); });
  }
  return *backend_;
}

QCoro::Task<> DeferredAudioRecorder::start(std::string path, RecordConfig config) {
  // Made before the first suspension, so a stop or dispose that follows meets the backend's
  // start and is ordered after it.
  const bool madeNow = !backend_;
  backend();
  std::shared_ptr<AudioRecorder> recorder = backend_;
  if (madeNow && disposed_) {
    auto disposing = recorder->dispose();
    co_await std::move(disposing);
  }
  auto starting = recorder->start(std::move(path), std::move(config));
  co_await std::move(starting);
}

QCoro::Task<std::optional<std::string>> DeferredAudioRecorder::stop() {
  if (!backend_) {
    // Never started: nothing to stop, as for a backend that has not recorded.
    std::optional<std::string> none;
    co_return none;
  }
  std::shared_ptr<AudioRecorder> recorder = backend_;
  auto stopping = recorder->stop();
  std::optional<std::string> path = co_await std::move(stopping);
  co_return path;
}

QCoro::Task<> DeferredAudioRecorder::dispose() {
  if (!backend_) {
    disposed_ = true;
    co_return;
  }
  std::shared_ptr<AudioRecorder> recorder = backend_;
  auto disposing = recorder->dispose();
  co_await std::move(disposing);
}

std::shared_ptr<engine::Stream<Amplitude>>
DeferredAudioRecorder::onAmplitudeChanged(std::chrono::milliseconds interval) {
  return backend().onAmplitudeChanged(interval);
}

bool DeferredAudioRecorder::isRecording() const {
  return backend_ && backend_->isRecording();
}

} // namespace platform::audio_module
