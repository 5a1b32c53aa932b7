#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lorvo_server {

// A point in time with microsecond precision that remembers whether it is shown in UTC or in the
// machine's local time zone. Two values are equal when they name the same instant in the same
// kind of time. Immutable.
class DateTime {
public:
  using Microseconds = std::chrono::sys_time<std::chrono::microseconds>;

  // The instant `instant`, shown in UTC (`isUtc`) or in local time.
  explicit DateTime(Microseconds instant, bool isUtc = true) : instant_(instant), utc_(isUtc) {}
  static DateTime fromSystemTime(std::chrono::system_clock::time_point time, bool isUtc = true);

  // Builds a value from calendar fields read in UTC or in local time. Throws
  // std::invalid_argument for a field out of range (month 13, 31 February, hour 24, ...).
  static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0, int microsecond = 0);
  static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);

  // Reads any ISO-8601 date-time: calendar dates in basic or extended form, an optional time
  // ("T" or a blank before it) with optional seconds and fraction ("." or ","), and an optional
  // zone ("Z" or an offset such as +01:00). A value with a zone is UTC; one without is local.
  static std::optional<DateTime> tryParseIso8601(std::string_view text);
  // As tryParseIso8601, but throws std::invalid_argument naming the text when it is not one.
  static DateTime parseIso8601(std::string_view text);

  Microseconds instant() const { return instant_; }
  std::int64_t microsecondsSinceEpoch() const { return instant_.time_since_epoch().count(); }
  std::chrono::system_clock::time_point toSystemTime() const;
  bool isUtc() const { return utc_; }
  DateTime toUtc() const { return DateTime(instant_, true); }
  DateTime toLocal() const { return DateTime(instant_, false); }

  bool isBefore(const DateTime &other) const { return instant_ < other.instant_; }
  bool isAfter(const DateTime &other) const { return instant_ > other.instant_; }

  // "2024-03-05T14:07:09.120Z": milliseconds always, microseconds only when not zero, "Z" only
  // for a UTC value. Years outside 0..9999 are written with a sign and six digits.
  std::string toIso8601() const;
  // The same with a blank instead of the "T" (the form used in text forms of records).
  std::string toString() const;

  bool operator==(const DateTime &other) const = default;

private:
  std::string format(char separator) const;

  Microseconds instant_;
  bool utc_;
};

} // namespace lorvo_server
