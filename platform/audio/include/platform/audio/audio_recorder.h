#pragma once

#include "platform/audio/audio_types.h"

#include "engine/stream.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One recorder: records the input into one file at a time. Every call is made on the main thread;
// tasks complete there, on a later turn of the event loop, and fail with AudioError. Operations
// run one after another in call order: a stop that arrives while the start is still opening the
// device waits for it, and a start that arrives while a stop is still finishing the file is
// refused ("The recorder is still stopping").
class AudioRecorder {
public:
  virtual ~AudioRecorder() = default;

  // Starts recording into the file at `path` (created or replaced). Completes once audio flows.
  // A start that fails leaves no file at `path`.
  virtual QCoro::Task<> start(std::string path, RecordConfig config) = 0;
  // Stops and finishes the file; its path, or none when nothing was recording. A recording that
  // was interrupted (see interruptions()) gives its file as well, with what was captured until
  // the interruption. Fails when the file cannot be finished; what was written stays on disk.
  virtual QCoro::Task<std::optional<std::string>> stop() = 0;
  // Stops what runs and releases the device; the recorder is unusable afterwards.
  virtual QCoro::Task<> dispose() = 0;

  // Level readings of the running recording, one per `interval` of captured audio, computed from
  // the captured samples. Values arrive on the main thread. The readings end when the returned
  // stream is dropped or the recording stops.
  virtual std::shared_ptr<engine::Stream<Amplitude>>
  onAmplitudeChanged(std::chrono::milliseconds interval) = 0;

  // A recording that cannot go on (its device or the audio server went away, its file cannot
  // take more audio) ends at once by itself: it captures nothing more, and its file is finished
  // with what was captured, so that it plays. The reason is published here, once per recording,
  // when it happens (main thread). The recording still counts as running until stop().
  virtual engine::Stream<RecordingInterruption> &interruptions() = 0;

  virtual bool isRecording() const = 0;
};

// The recorder service that the host installs in the engine's service registry.
class AudioRecorderPlatform {
public:
  virtual ~AudioRecorderPlatform() = default;

  // A new recorder instance.
  virtual std::shared_ptr<AudioRecorder> createRecorder() = 0;
  // The input devices that can be recorded from now (monitors of outputs are left out).
  virtual QCoro::Task<std::vector<AudioInputDevice>> listInputDevices() = 0;
  // The device list again whenever a device is added or removed, on the main thread.
  virtual engine::Stream<std::vector<AudioInputDevice>> &inputDeviceChanges() = 0;
};

} // namespace platform
