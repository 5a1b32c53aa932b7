#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio_detail {

// The file a recording is written into, by descriptor, with disk space reserved ahead of what is
// written (fallocate, the file's size unchanged). A disk that fills up is then noticed while the
// reserve still holds the room that finishing the file needs, so the recording can end there and
// the file stays playable. Where the file system cannot reserve, writes go on without a reserve.
// Used from one thread at a time. Not copyable.
class RecordingFile {
public:
  // Room that an encoder's index needs beyond a few bytes per packet (WAVE and FLAC only
  // rewrite their headers, which is less).
  static constexpr std::int64_t kIndexRoom = 16 * 1024;
  // Room for a file's header and its index: a disk with less fails a recording's start.
  static constexpr std::int64_t kRoomToStart = kIndexRoom + 4 * 1024;

  // Creates (or truncates) the file, readable by the user only. Throws AudioError "Cannot write
  // the recording file <path>: <reason>".
  explicit RecordingFile(std::string path);
  // Takes over `descriptor`, a file opened for writing by someone else (`path` names it in
  // messages).
  RecordingFile(int descriptor, std::string path);
  // Closes the file without giving back the reserve.
  ~RecordingFile();
  RecordingFile(const RecordingFile &) = delete;
  RecordingFile &operator=(const RecordingFile &) = delete;

  // Makes sure that the first `end` bytes of the file have disk space. 0 on success (or where
  // nothing can be reserved), else the errno that refused the space (ENOSPC, EDQUOT).
  int reserve(std::int64_t end);

  // Writes all of `data` at the current position; false with errno set when that fails.
  bool write(const std::uint8_t *data, std::size_t size);
  // lseek; -1 with errno set on failure.
  std::int64_t seek(std::int64_t offset, int whence);
  std::int64_t size() const;

  // Gives the reserve past the end of the file back and closes it; throws AudioError when the
  // close reports a failed write.
  void close();

  const std::string &path() const { return path_; }
  int descriptor() const { return fd_; }

private:
  std::string path_;
  int fd_ = -1;
  std::int64_t reserved_ = 0;
  bool canReserve_ = true;
};

} // namespace platform::audio_detail
