#pragma once

#include "platform/audio/audio_types.h"

#include "../linux/recording_file.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform::audio_detail {

// The encoder's process has ended, or hung and was ended: the recording cannot go on with it.
// Not thrown for what the encoder itself reports (a full disk is an AudioError).
class EncoderLost : public AudioError {
public:
  using AudioError::AudioError;
};

// How long a recording waits for its encoder's process.
struct EncoderDeadlines {
  // How long a hand-over may wait for the process to take audio, once its input is full (the
  // input holds a few seconds of audio, so a process still loading never meets it).
  std::chrono::milliseconds handOver{4000};
  // From the end of the input to the finished file, and from there to the process's end.
  std::chrono::milliseconds finish{4000};
};

// A recording's encoder in a process of its own (`lorvo_audio_encoder` beside the executable),
// so that FFmpeg's libraries are mapped only while a recording runs and are gone with the
// process when it ends. Written to as the in-process encoder is: samples in, then finish().
// Starting it does not wait for the encoder to be set up; what the encoder reports (a failed
// set-up, a full disk) is thrown by the next write() or by finish(). No wait on the process is
// longer than its deadline: a process that takes no audio or does not finish in time is killed
// and waited for. Used from one thread at a time; every failure is an AudioError. Not copyable.
class EncoderProcess {
public:
  using Deadlines = EncoderDeadlines;

  // Starts `executable` on `file` (which the process takes over; this side closes its copy).
  // Throws when the format is not one a recording can have or the process cannot be started.
  EncoderProcess(std::unique_ptr<RecordingFile> file, AudioEncoder encoder, int sampleRate,
                 int channels, int bitRate, const std::string &executable = executablePath(),
                 Deadlines deadlines = {});
  // Ends the input; the process finishes the file if finish() did not, and is waited for on the
  // audio pool.
  ~EncoderProcess();
  EncoderProcess(const EncoderProcess &) = delete;
  EncoderProcess &operator=(const EncoderProcess &) = delete;

  // Hands interleaved samples over. Throws what the encoder reported since the last call (the
  // recording cannot go on), or EncoderLost when the process has ended or hangs.
  void write(std::span<const std::int16_t> samples);
  // Ends the input and waits until the encoder has written the index and closed the file (not
  // for the process's end). Throws when the file could not be finished, or not in time.
  void finish();

  // Interleaved samples worth handing over at once: one AAC frame.
  std::size_t frameSamples() const { return std::size_t(1024) * std::size_t(channels_); }

  // The encoder's executable: beside the running one.
  static std::string executablePath();

  pid_t processId() const { return pid_; }

private:
  using Clock = std::chrono::steady_clock;

  // Reads the reports that have arrived; with a deadline, until the encoder has finished the
  // file or closed its output. False when the deadline passed first.
  bool readReports(std::optional<Clock::time_point> deadline);
  // Waits for the process until `deadline`, then kills it; a description of how it ended when
  // that was not a normal exit.
  std::optional<std::string> reap(Clock::time_point deadline);
  // Kills the process, waits for it and throws EncoderLost with `what` happened.
  [[noreturn]] void giveUp(const std::string &what);

  int channels_;
  Deadlines deadlines_;
  pid_t pid_ = -1;
  int input_ = -1;       // the encoder's standard input (a socket, so a gone reader is EPIPE)
  int reports_ = -1;     // the encoder's standard output
  std::string received_; // reports not yet complete
  std::optional<std::string> writeFailure_;
  std::optional<std::string> finishFailure_;
  bool fileFinished_ = false;
  // Why the process is gone, once it is lost ("The audio encoder was ended by signal 9 ...").
  std::optional<std::string> ended_;
  bool finished_ = false;
};

} // namespace platform::audio_detail
