#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

namespace lorvo_db {

// A length of time with microsecond resolution.
using Duration = std::chrono::microseconds;

// Durations are stored as whole milliseconds; the fraction of a millisecond is cut off.
struct DurationConverter {
  static std::int64_t toMilliseconds(Duration duration);
  static Duration fromMilliseconds(std::int64_t milliseconds);
};

// "h:mm:ss.ffffff", for example "0:00:03.480000"; negative durations get a leading "-".
QString formatDuration(Duration duration);

} // namespace lorvo_db
