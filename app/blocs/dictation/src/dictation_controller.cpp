/*
 * Wraps the audio recorder with a stopwatch and a published isRecording flag, and offers two
 * static helpers that read a finished recording's bytes and measure its duration. The stopwatch
 * starts only once the recorder reports that it has started, so elapsed time measures real
 * recording. Stopping and clearing drop the flag at once, before any work by the recorder.
 */
#include "blocs/dictation/dictation_controller.h"

#include "lorvo_native_tools/audio_recorder/media_data_reader.h"

#include "engine/async.h"
#include "runtime/tasks.h"

#include <QFile>

#include <stdexcept>

namespace lorvo_app {

DictationController::DictationController(
    std::shared_ptr<lorvo_native_tools::LorvoAudioRecorder> recorder,
    std::shared_ptr<runtime::Clock> clock)
    : recorder_(std::move(recorder)), stopwatch_(std::move(clock)) {}

std::unique_ptr<DictationController>
DictationController::create(std::shared_ptr<lorvo_native_tools::LorvoAudioRecorder> recorder,
                            std::shared_ptr<runtime::Clock> clock) {
  return std::make_unique<DictationController>(std::move(recorder), std::move(clock));
}

QCoro::Task<>
DictationController::startRecording(std::string path, platform::AudioEncoder encoder,
                                    std::optional<platform::AudioInputDevice> inputDevice) {
  auto recorder = recorder_;
  const runtime::LifetimeRef owner = lifetime_;
  auto starting = recorder->start(std::move(path), encoder, std::move(inputDevice));
  co_await std::move(starting);
  // If the controller was destroyed meanwhile, the stopwatch and flag belong to it and are left
  // alone.
  if (!owner.alive()) {
    co_return;
  }
  // Reset comes before start, so elapsed time counts from zero for this recording and not from an
  // earlier one.
  stopwatch_.reset();
  stopwatch_.start();
  isRecording.add(true);
}

QCoro::Task<std::optional<std::string>> DictationController::stopRecording() {
  // The flag and the stopwatch change before the await, so a slow recorder stop already reads as
  // stopped; the awaited path is nullopt when no file was produced.
  isRecording.add(false);
  stopwatch_.stop();
  auto recorder = recorder_;
  auto stopping = recorder->stop();
  std::optional<std::string> path = co_await std::move(stopping);
  co_return path;
}

void DictationController::clear() {
  isRecording.add(false);
  stopwatch_.stop();
  stopwatch_.reset();
}

void DictationController::resetRecorder() {
  // Not awaited: the state is cleared at once while the recorder resets.
  runtime::fireAndForget(recorder_->reset(), "resetting the recorder");
  stopwatch_.stop();
  stopwatch_.reset();
  isRecording.add(false);
}

QCoro::Task<QByteArray> DictationController::getRecordingBytes(std::string path) {
  // The file work runs off the calling thread, and both throws surface at the co_await.
  auto reading = engine::runInBackground([path] {
    QFile file(QString::fromStdString(path));
    if (!file.exists()) {
      throw std::runtime_error("Recording file does not exist at " + path);
    }
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("Cannot read the recording file " + path + ": " +
                               file.errorString().toStdString());
    }
    return file.readAll();
  });
  QByteArray bytes = co_await std::move(reading);
  co_return bytes;
}

QCoro::Task<lorvo_db::Duration>
DictationController::getRecordingDurationFromBytes(lorvo_db::RecordingFileType fileType,
                                                   QByteArray bytes) {
  auto reading =
      lorvo_native_tools::MediaDataReader::getMediaDurationFromBytes(fileType, std::move(bytes));
  lorvo_db::Duration duration = co_await std::move(reading);
  co_return duration;
}

} // namespace lorvo_app
