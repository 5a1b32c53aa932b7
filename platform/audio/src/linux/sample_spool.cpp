/*
 * Keeps a recording's 16-bit samples in a file and reads them back in chunks. SampleSpool appends
 * raw sample bytes through a RecordingFile until remove() closes and deletes the file. readSpool
 * opens the path on its own, refills one buffer of at most chunk samples and hands each full
 * buffer, then the final partial one, to the callback, closing the descriptor on every exit path.
 */
#include "sample_spool.h"

#include "platform/audio/audio_types.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::audio_detail {

namespace {

[[noreturn]] void spoolFailed(const std::string &path, int error) {
  throw AudioError("Cannot keep the recording's samples in " + path + ": " + std::strerror(error));
}

} // namespace

SampleSpool::SampleSpool(std::string path)
    : path_(std::move(path)), file_(std::make_unique<RecordingFile>(path_)) {}

bool SampleSpool::append(std::span<const std::int16_t> samples) {
  return file_ &&
         file_->write(reinterpret_cast<const std::uint8_t *>(samples.data()), samples.size_bytes());
}

void SampleSpool::remove() {
  file_.reset();
  ::unlink(path_.c_str());
}

void readSpool(const std::string &path, std::size_t chunk,
               const std::function<void(std::span<const std::int16_t>)> &take) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    spoolFailed(path, errno);
  }
  // A chunk of 0 is treated as 1 sample, so the buffer is never empty.
  std::vector<std::int16_t> samples(chunk > 0 ? chunk : 1);
  auto *bytes = reinterpret_cast<char *>(samples.data());
  const std::size_t capacity = samples.size() * sizeof(std::int16_t);
  std::size_t held = 0;
  for (;;) {
    const ssize_t got = ::read(fd, bytes + held, capacity - held);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      spoolFailed(path, error);
    }
    held += std::size_t(got);
    // Example with chunk 4 (8 bytes) and an 11-byte file: the first 8 bytes go out as 4 samples, 3
    // bytes are then held, and end of file passes 1 sample while the odd last byte is dropped.
    if (held == capacity || (got == 0 && held >= sizeof(std::int16_t))) {
      try {
        take(std::span<const std::int16_t>(samples.data(), held / sizeof(std::int16_t)));
      } catch (...) {
        ::close(fd);
        throw;
      }
      held = 0;
    }
    if (got == 0) {
      break;
    }
  }
  ::close(fd);
}

} // namespace platform::audio_detail
