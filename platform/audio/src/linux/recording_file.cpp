#include "recording_file.h"

#include "platform/audio/audio_types.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::audio_detail {

namespace {

// The reserve grows in steps of this size, so that a recording asks the file system for space a
// few times a minute rather than for every packet.
constexpr std::int64_t kReserveStep = 64 * 1024;

bool refusedForSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

} // namespace

RecordingFile::RecordingFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A file left by an earlier take keeps its mode through the open: it is for the user alone too.
  if (fd_ < 0 || ::fchmod(fd_, 0600) != 0) {
    const int error = errno;
    if (fd_ >= 0) {
      ::close(fd_);
    }
    throw AudioError("Cannot write the recording file " + path_ + ": " + std::strerror(error));
  }
}

RecordingFile::RecordingFile(int descriptor, std::string path)
    : path_(std::move(path)), fd_(descriptor) {}

RecordingFile::~RecordingFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int RecordingFile::reserve(std::int64_t end) {
  if (!canReserve_ || end <= reserved_ || fd_ < 0) {
    return 0;
  }
  // Ask for a whole step; when the disk has less, for exactly what is needed.
  for (const std::int64_t target : {std::max(end, reserved_ + kReserveStep), end}) {
    int result = 0;
    do {
      result = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reserved_, target - reserved_);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
      reserved_ = target;
      return 0;
    }
    const int error = errno;
    if (!refusedForSpace(error)) {
      canReserve_ = false; // the file system cannot reserve (or this is no plain file)
      return 0;
    }
    if (target == end) {
      return error;
    }
  }
  return ENOSPC;
}

bool RecordingFile::write(const std::uint8_t *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= std::size_t(written);
  }
  return true;
}

std::int64_t RecordingFile::seek(std::int64_t offset, int whence) {
  return ::lseek(fd_, offset, whence);
}

std::int64_t RecordingFile::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return -1;
  }
  return info.st_size;
}

void RecordingFile::close() {
  if (fd_ < 0) {
    return;
  }
  if (reserved_ > 0) {
    // Truncating to the size the file already has gives back the space reserved past its end.
    if (const std::int64_t end = size(); end >= 0) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd_, end);
    }
  }
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) {
    throw AudioError("Writing the recording failed: " + std::string(std::strerror(errno)));
  }
}

} // namespace platform::audio_detail
