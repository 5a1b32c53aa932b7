#pragma once

// Text building for the fatal-signal handler: no allocation, no locale, no stdio, only writes
// into buffers the caller owns, so every function here may run inside a signal handler.
#include <cstddef>
#include <cstdint>

namespace platform::crash_format {

// Appends to a fixed buffer; what does not fit is cut off (`truncated()` then says so).
class FixedText {
public:
  FixedText(char *buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
    terminate();
  }

  FixedText &text(const char *value);
  FixedText &text(const char *value, std::size_t length);
  FixedText &decimal(std::int64_t value);
  // "0x" and at least one hex digit, lower case.
  FixedText &hex(std::uint64_t value);
  // ISO-8601 in UTC, e.g. "2026-12-15T10:30:00Z".
  FixedText &utcTime(std::int64_t secondsSinceEpoch);

  const char *data() const { return buffer_; }
  std::size_t size() const { return size_; }
  bool truncated() const { return truncated_; }
  void clear() {
    size_ = 0;
    truncated_ = false;
    terminate();
  }

private:
  void append(char c);
  void terminate() {
    if (capacity_ > 0) {
      buffer_[size_ < capacity_ ? size_ : capacity_ - 1] = '\0';
    }
  }

  char *buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool truncated_ = false;
};

// The conventional name of a fatal signal ("SIGSEGV"), or nullptr for any other number.
const char *signalName(int signal);

// One executable mapping of /proc/self/maps that holds an address.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uint64_t fileOffset = 0;
  const char *path = nullptr; // not terminated; `pathLength` bytes
  std::size_t pathLength = 0;
};

// Finds the executable mapping of `address` in the text of /proc/self/maps (`maps`, `length`
// bytes). False when none holds it or the text cannot be read as maps lines.
bool findExecutableMapping(const char *maps, std::size_t length, std::uintptr_t address,
                           Mapping &out);

} // namespace platform::crash_format
