/*
 * Converts Durations to and from whole milliseconds and formats them as "[-]H:MM:SS.ffffff", with
 * the count taken as microseconds.
 */
#include "lorvo_db/duration_converter.h"

#include <cstdlib>

namespace lorvo_db {

std::int64_t DurationConverter::toMilliseconds(Duration duration) {
  // duration_cast truncates towards zero: 1500.9 ms become 1500 ms.
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

Duration DurationConverter::fromMilliseconds(std::int64_t milliseconds) {
  return std::chrono::milliseconds(milliseconds);
}

QString formatDuration(Duration duration) {
  const bool negative = duration.count() < 0;
  // Negating in unsigned arithmetic gives the magnitude even of the most negative count, where
  // signed negation would overflow.
  const std::uint64_t total =
      negative ? 0 - static_cast<std::uint64_t>(duration.count()) : duration.count();
  const std::uint64_t micros = total % 1'000'000;
  const std::uint64_t seconds = (total / 1'000'000) % 60;
  const std::uint64_t minutes = (total / 60'000'000) % 60;
  const std::uint64_t hours = total / 3'600'000'000ULL;
  // Hours are not wrapped: for example, 3,723,000,456 µs give "1:02:03.000456".
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(hours)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(micros, 6, 10, QLatin1Char('0'));
}

} // namespace lorvo_db
