#include "sample_spool.h"

#include "platform/audio/audio_types.h"

#include <fcntl.h>
#include <sys/stat.h>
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

SampleSpool::SampleSpool(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A spool left by an earlier take keeps its mode through the open: narrow it as well.
  if (fd_ < 0 || ::fchmod(fd_, 0600) != 0) {
    const int error = errno;
    if (fd_ >= 0) {
      ::close(std::exchange(fd_, -1));
    }
    spoolFailed(path_, error);
  }
}

SampleSpool::~SampleSpool() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool SampleSpool::append(std::span<const std::int16_t> samples) {
  const auto *data = reinterpret_cast<const char *>(samples.data());
  std::size_t left = samples.size_bytes();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    left -= std::size_t(written);
  }
  return true;
}

void SampleSpool::remove() {
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
  }
  ::unlink(path_.c_str());
}

void readSpool(const std::string &path, std::size_t chunk,
               const std::function<void(std::span<const std::int16_t>)> &take) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    spoolFailed(path, errno);
  }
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
