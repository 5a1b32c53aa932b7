/*
 * Converts between calendar fields and a microsecond instant, parses ISO-8601 text and formats it
 * back. Each value is an instant plus a UTC flag: UTC fields go through std::chrono calendar
 * arithmetic, and local fields go through the C library's mktime and localtime_r, so the machine's
 * zone rules decide local times. Building from fields throws invalid_argument for out-of-range
 * values. tryParseIso8601 returns none instead, and parseIso8601 throws. Formatting always writes
 * milliseconds and adds three more digits only when the microseconds are not whole milliseconds.
 */
#include "lorvo_server/date_time.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace lorvo_server {

namespace {

using namespace std::chrono;

// Calendar and clock fields of one instant in human numbering: month 1-12, day from 1, and
// microsecondOfSecond 0-999999.
struct Fields {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecondOfSecond = 0;
};

// year_month_day::ok rejects days past the month's end, such as February 29 in a non-leap year.
// The year bound matches the six year digits the parser accepts.
bool isValidDate(int year, int month, int day) {
  const year_month_day date{std::chrono::year(year),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day))};
  return year >= -999999 && year <= 999999 && month >= 1 && month <= 12 && day >= 1 && date.ok();
}

// Seconds stop at 59, so a leap second such as 23:59:60 is rejected. Hour 24 passes only through
// the parser's end-of-day handling, which runs before this check.
bool isValid(const Fields &f) {
  return isValidDate(f.year, f.month, f.day) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 &&
         f.minute <= 59 && f.second >= 0 && f.second <= 59 && f.microsecondOfSecond >= 0 &&
         f.microsecondOfSecond <= 999'999;
}

// Days since the epoch from the calendar, plus the clock fields, with no zone applied. For
// example, one day and one hour after the epoch gives 90000 s.
DateTime::Microseconds utcInstantOf(const Fields &f) {
  const sys_days date =
      year_month_day{std::chrono::year(f.year), std::chrono::month(static_cast<unsigned>(f.month)),
                     std::chrono::day(static_cast<unsigned>(f.day))};
  return DateTime::Microseconds(date) + hours(f.hour) + minutes(f.minute) + seconds(f.second) +
         microseconds(f.microsecondOfSecond);
}

// Local calendar fields are turned into an instant by the C library, which knows the zone rules
// (daylight saving time included).
DateTime::Microseconds localInstantOf(const Fields &f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  // -1 lets mktime decide whether daylight saving time applies. A fixed 0 or 1 would shift times
  // by an hour on one side of a change.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime works in whole seconds, so the sub-second part is added afterwards.
  return DateTime::Microseconds(seconds(t)) + microseconds(f.microsecondOfSecond);
}

Fields utcFieldsOf(DateTime::Microseconds instant) {
  // Uses floor rather than truncation, so an instant before the epoch lands on the earlier day
  // with a non-negative time of day. For example, -1 µs gives the previous day at 23:59:59.999999.
  const auto date = floor<days>(instant);
  const year_month_day ymd(date);
  const hh_mm_ss time(instant - date);
  return Fields{static_cast<int>(ymd.year()),
                static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())),
                static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count())};
}

Fields localFieldsOf(DateTime::Microseconds instant) {
  // Flooring to whole seconds keeps the remainder within 0-999999 for instants before the epoch
  // too.
  const auto whole = floor<seconds>(instant);
  const std::time_t t = static_cast<std::time_t>(whole.time_since_epoch().count());
  std::tm tm{};
  // localtime_r fills the caller's tm rather than shared static storage.
  localtime_r(&t, &tm);
  return Fields{tm.tm_year + 1900,
                tm.tm_mon + 1,
                tm.tm_mday,
                tm.tm_hour,
                tm.tm_min,
                tm.tm_sec,
                static_cast<int>((instant - whole).count())};
}

Fields checkedFields(int year, int month, int day, int hour, int minute, int second,
                     int millisecond, int microsecond) {
  // Folds millisecond and microsecond into one field (12 ms and 345 µs give 12345) but checks each
  // part separately, since 1 ms with 1500 µs would also sum to a valid 2500.
  Fields fields{year, month, day, hour, minute, second, millisecond * 1000 + microsecond};
  if (!isValid(fields) || millisecond < 0 || millisecond > 999 || microsecond < 0 ||
      microsecond > 999) {
    throw std::invalid_argument("DateTime: calendar field out of range");
  }
  return fields;
}

// Called only on groups the pattern matched as digits, with an optional sign, so stoi always gets
// a number.
int toInt(const std::ssub_match &match) {
  return std::stoi(match.str());
}

} // namespace

DateTime DateTime::fromSystemTime(std::chrono::system_clock::time_point time, bool isUtc) {
  // Rounds down to whole microseconds, so an instant before the epoch moves earlier, not toward
  // the epoch.
  return DateTime(floor<microseconds>(time), isUtc);
}

std::chrono::system_clock::time_point DateTime::toSystemTime() const {
  return time_point_cast<system_clock::duration>(instant_);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
  return DateTime(
      utcInstantOf(checkedFields(year, month, day, hour, minute, second, millisecond, microsecond)),
      true);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
  return DateTime(localInstantOf(checkedFields(year, month, day, hour, minute, second, millisecond,
                                               microsecond)),
                  false);
}

// Groups 1-3 hold year, month and day; 4-7 hold hour, minute, second and fraction; 8 holds the
// whole zone; 9-11 hold the offset sign, hours and minutes. The - and : separators may be left
// out.
std::optional<DateTime> DateTime::tryParseIso8601(std::string_view text) {
  // date, then optionally: time with optional minutes, seconds and fraction, then a zone.
  static const std::regex pattern(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                                  R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                  R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)");
  const std::string input(text);
  std::smatch m;
  // Any text the pattern does not cover as a whole returns none rather than throwing.
  if (!std::regex_match(input, m, pattern)) {
    return std::nullopt;
  }
  Fields fields;
  fields.year = toInt(m[1]);
  fields.month = toInt(m[2]);
  fields.day = toInt(m[3]);
  fields.hour = m[4].matched ? toInt(m[4]) : 0;
  fields.minute = m[5].matched ? toInt(m[5]) : 0;
  fields.second = m[6].matched ? toInt(m[6]) : 0;
  if (m[7].matched) {
    // Digits past the sixth are below the precision kept here and are dropped.
    std::string digits = m[7].str().substr(0, 6);
    digits.resize(6, '0');
    fields.microsecondOfSecond = std::stoi(digits);
  }
  // 24:00:00 is the end of a day, the same instant as 00:00:00 of the next.
  bool endOfDay = false;
  // Only an exact 24:00 counts as end of day. 24:30 keeps hour 24 and then fails isValid.
  if (fields.hour == 24 && fields.minute == 0 && fields.second == 0 &&
      fields.microsecondOfSecond == 0) {
    fields.hour = 0;
    endOfDay = true;
  }
  // Checked before any zone is applied, so the fields are judged as written.
  if (!isValid(fields)) {
    return std::nullopt;
  }
  // Text with a zone becomes a UTC value. Text without one is read as local time on this machine.
  const bool hasZone = m[8].matched;
  Microseconds instant{};
  if (hasZone) {
    instant = utcInstantOf(fields);
    if (m[9].matched) {
      const int offsetHours = toInt(m[10]);
      const int offsetMinutes = m[11].matched ? toInt(m[11]) : 0;
      // The pattern allows two-digit offsets up to 99, so hours above 23 or minutes above 59 are
      // rejected here.
      if (offsetHours > 23 || offsetMinutes > 59) {
        return std::nullopt;
      }
      const auto offset = hours(offsetHours) + minutes(offsetMinutes);
      // The offset is subtracted to reach UTC: 10:00+02:00 gives 08:00 UTC, and 10:00-02:00 gives
      // 12:00 UTC.
      instant -= (m[9].str() == "-" ? -offset : offset);
    }
  } else {
    instant = localInstantOf(fields);
  }
  if (endOfDay) {
    // The day is added after the offset, so 24:00+01:00 gives 23:00 UTC of the written day.
    instant += days(1);
  }
  return DateTime(instant, hasZone);
}

DateTime DateTime::parseIso8601(std::string_view text) {
  if (auto parsed = tryParseIso8601(text)) {
    return *parsed;
  }
  // The message quotes the rejected text in full.
  throw std::invalid_argument("Invalid ISO-8601 date-time: \"" + std::string(text) + "\"");
}

std::string DateTime::toIso8601() const {
  // Same text as toString except for the separator between date and time.
  return format('T');
}

std::string DateTime::toString() const {
  return format(' ');
}

std::string DateTime::format(char separator) const {
  // Local values are shown under the machine's current zone rules and carry no offset. Only UTC
  // values end in Z.
  const Fields f = utc_ ? utcFieldsOf(instant_) : localFieldsOf(instant_);
  char year[16];
  // Years 0-9999 get four digits; any other year gets a sign and six digits, so -44 becomes
  // -000044 and 12345 becomes +012345.
  if (f.year >= 0 && f.year <= 9999) {
    std::snprintf(year, sizeof year, "%04d", f.year);
  } else {
    std::snprintf(year, sizeof year, "%c%06d", f.year < 0 ? '-' : '+',
                  f.year < 0 ? -f.year : f.year);
  }
  char rest[64];
  std::snprintf(rest, sizeof rest, "-%02d-%02d%c%02d:%02d:%02d.%03d", f.month, f.day, separator,
                f.hour, f.minute, f.second, f.microsecondOfSecond / 1000);
  std::string text = std::string(year) + rest;
  // For example, 12345 µs prints .012 and then 345, giving .012345, while 12000 µs prints only
  // .012.
  if (const int micros = f.microsecondOfSecond % 1000; micros != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", micros);
    text += digits;
  }
  if (utc_) {
    text += 'Z';
  }
  return text;
}

} // namespace lorvo_server
