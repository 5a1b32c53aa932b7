/*
 * Implements the Linux recorder and the platform that makes recorders and lists input devices.
 * start builds a RecordingSession, opens it on the audio pool, and stores it only once
 * RecorderOperationOrder accepts the finished start. stop and dispose first wait for any start in
 * flight, then take the session out of the recorder and finish it on the pool. Each coroutine
 * holds only a weak pointer across its awaits, so the recorder may be destroyed mid-operation. A
 * session that outlives its recorder is released by a pool job, keeping the blocking close off the
 * main thread.
 */
#include "platform/audio/linux_audio_recorder.h"

#include "audio_pool.h"
#include "pulse_connection.h"
#include "pulse_device_list.h"
#include "recording_session.h"

#include "platform/audio/recorder_operation_order.h"

#include "engine/async.h"

#include <QThreadPool>

namespace platform {

namespace {

using audio_detail::AmplitudeTap;
using audio_detail::audioPool;
using audio_detail::RecordingSession;

class LinuxAudioRecorder : public AudioRecorder,
                           public std::enable_shared_from_this<LinuxAudioRecorder> {
public:
  LinuxAudioRecorder(std::optional<std::string> server, std::string encoderExecutable)
      : server_(std::move(server)), encoderExecutable_(std::move(encoderExecutable)) {}

  ~LinuxAudioRecorder() override {
    // session_ is set only after a start is accepted and is emptied by stop and dispose, so this
    // finishes only a recording left running.
    if (session_) {
      // Finish the file off the main thread; the session keeps itself alive in the job.
      audioPool()->start([session = std::move(session_)]() mutable { session.reset(); });
    }
  }

  QCoro::Task<> start(std::string path, RecordConfig config) override {
    // Marks a start as in flight, so a stop or dispose called meanwhile waits at untilStartEnded
    // instead of missing the session.
    const auto ticket = order_.beginStart();
    // The interruption callback captures the shared stream rather than this, so a worker that
    // publishes after the recorder is gone still has a live target.
    auto session = std::make_shared<RecordingSession>(
        server_, std::move(path), std::move(config), tap_,
        [interruptions = interruptions_](RecordingInterruption interruption) {
          interruptions->publish(std::move(interruption));
        },
        encoderExecutable_);
    std::weak_ptr<LinuxAudioRecorder> weak = weak_from_this();
    // The error is kept instead of thrown from the try so that endStart is told the outcome before
    // anything is rethrown.
    std::exception_ptr failure;
    try {
      auto opening = engine::runOn(audioPool(), [session] { session->start(); });
      co_await std::move(opening);
    } catch (...) {
      failure = std::current_exception();
    }
    auto self = weak.lock();
    // runs is false when the recorder no longer exists or when endStart does not accept the
    // session.
    const bool runs = self && self->order_.endStart(!failure);
    // A failed open is rethrown even when the recorder is gone, so the caller always learns of it.
    if (failure) {
      std::rethrow_exception(failure);
    }
    if (!runs) {
      // Gone or released meanwhile: the device is closed off the main thread.
      audioPool()->start([session]() mutable { session.reset(); });
      co_return;
    }
    // The session becomes visible to stop, dispose and the destructor only here, after it has
    // opened.
    self->session_ = std::move(session);
  }

  QCoro::Task<std::optional<std::string>> stop() override {
    std::weak_ptr<LinuxAudioRecorder> weak = weak_from_this();
    // Waiting first lets a stop issued during start act on the session that start is about to
    // store.
    auto waiting = order_.untilStartEnded();
    co_await std::move(waiting);
    auto self = weak.lock();
    // With no recording to stop, the result is an empty path rather than an error.
    if (!self || !self->order_.beginStop()) {
      std::optional<std::string> none;
      co_return none;
    }
    // Moving the session out empties session_, so the destructor and dispose cannot finish it a
    // second time.
    std::shared_ptr<RecordingSession> session = std::move(self->session_);
    session->requestStop();
    // The strong reference is dropped before the long await, so finishing the file does not keep
    // the recorder alive.
    self.reset();
    std::exception_ptr failure;
    std::optional<std::string> path;
    try {
      auto finishing = engine::runOn(audioPool(), [session] { return session->finish(); });
      path = co_await std::move(finishing);
    } catch (...) {
      failure = std::current_exception();
    }
    // endStop runs only if the recorder still exists; the order's state is gone with it otherwise.
    if (auto again = weak.lock()) {
      again->order_.endStop();
    }
    if (failure) {
      std::rethrow_exception(failure);
    }
    co_return path;
  }

  QCoro::Task<> dispose() override {
    std::weak_ptr<LinuxAudioRecorder> weak = weak_from_this();
    auto waiting = order_.untilStartEnded();
    co_await std::move(waiting);
    auto self = weak.lock();
    if (!self) {
      co_return;
    }
    // Marking the recorder released is what the start path's endStart sees as released meanwhile.
    self->order_.release();
    std::shared_ptr<RecordingSession> session = std::move(self->session_);
    self.reset();
    if (session) {
      // Unlike stop, errors from finish are swallowed, since dispose reports no result.
      auto finishing = engine::runOn(audioPool(), [session] {
        try {
          session->finish();
        } catch (...) {
          // Released: the file stays as far as it was written.
        }
      });
      co_await std::move(finishing);
    }
  }

  std::shared_ptr<engine::Stream<Amplitude>>
  onAmplitudeChanged(std::chrono::milliseconds interval) override {
    // Each call makes a separate stream at its own interval; it is kept alive by the caller's
    // shared pointer.
    auto stream = std::make_shared<engine::Stream<Amplitude>>();
    tap_->connect(stream, interval);
    return stream;
  }

  engine::Stream<RecordingInterruption> &interruptions() override { return *interruptions_; }

  bool isRecording() const override { return order_.isRecording(); }

private:
  std::optional<std::string> server_;
  std::string encoderExecutable_;
  audio_detail::RecorderOperationOrder order_;
  std::shared_ptr<RecordingSession> session_;
  // One tap goes to every session this recorder starts; streams connect to the tap, not to a
  // session.
  std::shared_ptr<AmplitudeTap> tap_ = std::make_shared<AmplitudeTap>(16000);
  // Published from the session's worker, which may outlive the recorder.
  std::shared_ptr<engine::Stream<RecordingInterruption>> interruptions_ =
      std::make_shared<engine::Stream<RecordingInterruption>>();
};

class LinuxAudioRecorderPlatform : public AudioRecorderPlatform {
public:
  // Members initialise in declaration order, server_ before devices_, so the copy is taken before
  // the move.
  LinuxAudioRecorderPlatform(std::optional<std::string> server, std::string encoderExecutable)
      : server_(server), encoderExecutable_(std::move(encoderExecutable)),
        devices_(std::move(server), audio_detail::PulseConnection::connector()) {}

  std::shared_ptr<AudioRecorder> createRecorder() override {
    return std::make_shared<LinuxAudioRecorder>(server_, encoderExecutable_);
  }

  QCoro::Task<std::vector<AudioInputDevice>> listInputDevices() override { return devices_.list(); }

  engine::Stream<std::vector<AudioInputDevice>> &inputDeviceChanges() override {
    return devices_.changes();
  }

private:
  std::optional<std::string> server_;
  std::string encoderExecutable_;
  audio_detail::PulseDeviceList devices_;
};

} // namespace

std::shared_ptr<AudioRecorderPlatform>
makeLinuxAudioRecorderPlatform(std::optional<std::string> server) {
  // The one-argument form uses the encoder executable path given by EncoderProcess.
  return makeLinuxAudioRecorderPlatform(std::move(server),
                                        audio_detail::EncoderProcess::executablePath());
}

std::shared_ptr<AudioRecorderPlatform>
makeLinuxAudioRecorderPlatform(std::optional<std::string> server, std::string encoderExecutable) {
  return std::make_shared<LinuxAudioRecorderPlatform>(std::move(server),
                                                      std::move(encoderExecutable));
}

} // namespace platform
