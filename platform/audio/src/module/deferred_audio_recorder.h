#pragma once

#include "platform/audio/audio_recorder.h"

#include "runtime/lifetime.h"

#include <functional>
#include <memory>

namespace platform::audio_module {

// A recorder whose backend is made only when it is first needed: at the first start (or level
// reading), not when the recorder is made. The host makes its recorder at sign-in, but loads the
// audio module, and with it libpulse and Qt Multimedia, only when the user first records. Behaves
// as the backend does; before there is one, it is a recorder that has never started. Main thread.
class DeferredAudioRecorder : public AudioRecorder,
                              public std::enable_shared_from_this<DeferredAudioRecorder> {
public:
  // `make` makes the backend; it may block (it loads the module) and does not throw.
  explicit DeferredAudioRecorder(std::function<std::shared_ptr<AudioRecorder>()> make);

  QCoro::Task<> start(std::string path, RecordConfig config) override;
  QCoro::Task<std::optional<std::string>> stop() override;
  QCoro::Task<> dispose() override;
  std::shared_ptr<engine::Stream<Amplitude>>
  onAmplitudeChanged(std::chrono::milliseconds interval) override;
  engine::Stream<RecordingInterruption> &interruptions() override { return interruptions_; }
  bool isRecording() const override;

private:
  AudioRecorder &backend();

  std::function<std::shared_ptr<AudioRecorder>()> make_;
  std::shared_ptr<AudioRecorder> backend_;
  // Disposed before there was a backend: the backend, once made, is disposed first, so it
  // refuses to start as a disposed recorder does.
  bool disposed_ = false;
  engine::Stream<RecordingInterruption> interruptions_;
  runtime::Lifetime forwarding_;
};

} // namespace platform::audio_module
