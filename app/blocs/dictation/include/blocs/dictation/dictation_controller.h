#pragma once

#include "blocs/dictation/stopwatch.h"

#include "lorvo_native_tools/audio_recorder/lorvo_audio_recorder.h"

#include "lorvo_db/duration_converter.h"
#include "lorvo_db/recording_file_type.h"
#include "runtime/clock.h"
#include "runtime/lifetime.h"
#include "zorpa_utils/data_subject.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace lorvo_app {

// The recorder with a stopwatch that runs from the moment the recorder has started, and the
// published flag "is recording". The stopwatch runs on `clock`. Main thread.
class DictationController {
public:
  DictationController(std::shared_ptr<lorvo_native_tools::LorvoAudioRecorder> recorder,
                      std::shared_ptr<runtime::Clock> clock);

  static std::unique_ptr<DictationController>
  create(std::shared_ptr<lorvo_native_tools::LorvoAudioRecorder> recorder,
         std::shared_ptr<runtime::Clock> clock);

  // Waits for the recorder to start, then restarts the stopwatch and publishes true.
  QCoro::Task<> startRecording(std::string path, platform::AudioEncoder encoder,
                               std::optional<platform::AudioInputDevice> inputDevice);
  // Publishes false and stops the stopwatch at once, then waits for the recorder's stop: the
  // path of its file, or none.
  QCoro::Task<std::optional<std::string>> stopRecording();
  // Publishes false, stops and resets the stopwatch.
  void clear();
  // Replaces the recorder instance (not waited for), stops and resets the stopwatch, publishes
  // false.
  void resetRecorder();

  // The whole file (read off the event loop); fails with "Recording file does not exist at
  // <path>".
  static QCoro::Task<QByteArray> getRecordingBytes(std::string path);
  static QCoro::Task<lorvo_db::Duration>
  getRecordingDurationFromBytes(lorvo_db::RecordingFileType fileType, QByteArray bytes);

  lorvo_native_tools::LorvoAudioRecorder &recorder() { return *recorder_; }
  const Stopwatch &stopwatch() const { return stopwatch_; }

  zorpa_utils::DataSubject<bool> isRecording{false};

private:
  std::shared_ptr<lorvo_native_tools::LorvoAudioRecorder> recorder_;
  Stopwatch stopwatch_;
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
