/*
 * Provides a recorder and a player for when the audio module failed to load. Operations that need
 * audio fail with the stored reason, while stop, dispose and the state queries report an idle
 * object that never had a source.
 */
#include "unavailable_audio.h"

namespace platform::audio_module {

namespace {

class UnavailableRecorder : public AudioRecorder {
public:
  explicit UnavailableRecorder(std::string reason) : reason_(std::move(reason)) {}

  // The co_return makes this a coroutine, so the throw is stored in the returned task and surfaces
  // when the task is awaited, not at the call.
  QCoro::Task<> start(std::string, RecordConfig) override {
    throw AudioError(reason_);
    co_return;
  }
  // Nothing ever records, so there is nothing to stop or release.
  QCoro::Task<std::optional<std::string>> stop() override { co_return std::nullopt; }
  QCoro::Task<> dispose() override { co_return; }
  std::shared_ptr<engine::Stream<Amplitude>>
  onAmplitudeChanged(std::chrono::milliseconds) override {
    // Returns a fresh stream that nothing ever publishes to.
    return std::make_shared<engine::Stream<Amplitude>>();
  }
  engine::Stream<RecordingInterruption> &interruptions() override { return interruptions_; }
  bool isRecording() const override { return false; }

private:
  std::string reason_;
  engine::Stream<RecordingInterruption> interruptions_;
};

class UnavailablePlayer : public AudioPlayer {
public:
  explicit UnavailablePlayer(std::string reason) : reason_(std::move(reason)) {}

  QCoro::Task<std::optional<MediaDuration>> setSourceBytes(QByteArray, std::string) override {
    // As in start, the error reaches the caller through the awaited task.
    throw AudioError(reason_);
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<MediaDuration>> setSourceFile(std::string, std::string) override {
    throw AudioError(reason_);
    co_return std::nullopt;
  }
  std::optional<MediaDuration> duration() const override { return std::nullopt; }
  QCoro::Task<> play() override {
    throw AudioError(reason_);
    co_return;
  }
  // Without a source there is nothing to pause, move or stop.
  void pause() override {}
  void seek(MediaDuration) override {}
  void stop() override {}
  QCoro::Task<> dispose() override { co_return; }
  // Reports the idle state of a player that never loaded a source: position 0 and stopped.
  MediaDuration position() const override { return MediaDuration{0}; }
  PlayerState state() const override { return PlayerState::stopped; }
  engine::Stream<MediaDuration> &positionChanges() override { return positions_; }
  engine::Stream<PlayerState> &stateChanges() override { return states_; }

private:
  std::string reason_;
  engine::Stream<MediaDuration> positions_;
  engine::Stream<PlayerState> states_;
};

} // namespace

// Each call makes a new object holding its own copy of the reason.
std::shared_ptr<AudioRecorder> makeUnavailableRecorder(std::string reason) {
  return std::make_shared<UnavailableRecorder>(std::move(reason));
}

std::shared_ptr<AudioPlayer> makeUnavailablePlayer(std::string reason) {
  return std::make_shared<UnavailablePlayer>(std::move(reason));
}

} // namespace platform::audio_module
