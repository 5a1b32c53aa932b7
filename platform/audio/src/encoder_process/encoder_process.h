#pragma once

#include "platform/audio/audio_types.h"

#include "../linux/recording_file.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::audio_detail {

// A recording's encoder in a process of its own (`lorvo_audio_encoder` beside the executable),
// so that FFmpeg's libraries are mapped only while a recording runs and are gone with the
// process when it ends. Written to as the in-process encoder is: samples in, then finish().
// Starting it does not wait for the encoder to be set up; what the encoder reports (a failed
// set-up, a full disk) is thrown by the next write() or by finish(). Used from one thread at a
// time; every failure is an AudioError. Not copyable.
class EncoderProcess {
public:
  // Starts `executable` on `file` (which the process takes over; this side closes its copy).
  // Throws when the format is not one a recording can have or the process cannot be started.
  EncoderProcess(std::unique_ptr<RecordingFile> file, AudioEncoder encoder, int sampleRate,
                 int channels, int bitRate, const std::string &executable = executablePath());
  // Ends the input; the process finishes the file if finish() did not, and is waited for on the
  // audio pool.
  ~EncoderProcess();
  EncoderProcess(const EncoderProcess &) = delete;
  EncoderProcess &operator=(const EncoderProcess &) = delete;

  // Hands interleaved samples over. Throws what the encoder reported since the last call (the
  // recording cannot go on), or that the encoder is gone.
  void write(std::span<const std::int16_t> samples);
  // Ends the input and waits until the encoder has written the index and closed the file (not
  // for the process's end). Throws when the file could not be finished.
  void finish();

  // Interleaved samples worth handing over at once: one AAC frame.
  std::size_t frameSamples() const { return std::size_t(1024) * std::size_t(channels_); }

  // The encoder's executable: beside the running one.
  static std::string executablePath();

private:
  // Reads the reports that have arrived; with `untilEnd` until the encoder has finished the
  // file or closed its output.
  void readReports(bool untilEnd);
  // Waits for the process; a description of how it ended when that was not a normal exit.
  std::optional<std::string> reap();

  int channels_;
  pid_t pid_ = -1;
  int input_ = -1;       // the encoder's standard input (a socket, so a gone reader is EPIPE)
  int reports_ = -1;     // the encoder's standard output
  std::string received_; // reports not yet complete
  std::optional<std::string> writeFailure_;
  std::optional<std::string> finishFailure_;
  bool fileFinished_ = false;
  // How the process ended, when that was not a normal exit.
  std::optional<std::string> ended_;
  bool finished_ = false;
};

} // namespace platform::audio_detail
