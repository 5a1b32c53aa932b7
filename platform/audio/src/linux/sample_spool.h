#pragma once

#include "recording_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform::audio_detail {

// A recording's captured samples, kept in a file of their own (interleaved 16-bit PCM in the
// machine's byte order, for the user alone, beside the recording in Lorvo's folder) until the
// recording file is finished. An encoder's process that is killed, crashes or hangs then loses
// nothing: the recording is encoded again from here. Used from one thread at a time.
class SampleSpool {
public:
  // Creates (or empties) the spool at `path`. Throws AudioError.
  explicit SampleSpool(std::string path);

  // Appends samples; false when the file takes no more (a full disk): the spool no longer holds
  // the whole recording.
  bool append(std::span<const std::int16_t> samples);
  // Deletes the file.
  void remove();

  const std::string &path() const { return path_; }

private:
  std::string path_;
  std::unique_ptr<RecordingFile> file_; // closed (the file stays) with the spool
};

// Hands the samples of the spool at `path` to `take` in order, at most `chunk` at a time.
// Throws AudioError when the spool cannot be read.
void readSpool(const std::string &path, std::size_t chunk,
               const std::function<void(std::span<const std::int16_t>)> &take);

} // namespace platform::audio_detail
