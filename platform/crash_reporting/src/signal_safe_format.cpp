/*
 * Builds text into a fixed buffer with no allocation, as needed when a fatal signal is being
 * handled. FixedText appends strings, decimal numbers, hex numbers and UTC times one character at
 * a time. Characters that do not fit set the truncated flag instead of overflowing the buffer.
 * signalName() gives the name of each signal in kSignals. findExecutableMapping() scans text in
 * /proc/self/maps format for the executable mapping that contains an address, and it points into
 * that text instead of copying it.
 */
#include "signal_safe_format.h"

#include <csignal>

namespace platform::crash_format {

FixedText &FixedText::text(const char *value) {
  // A null pointer writes nothing, so the result of signalName() for an unknown signal can be
  // passed directly.
  if (value == nullptr) {
    return *this;
  }
  while (*value != '\0') {
    append(*value++);
  }
  terminate();
  return *this;
}

FixedText &FixedText::text(const char *value, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    append(value[i]);
  }
  terminate();
  return *this;
}

FixedText &FixedText::decimal(std::int64_t value) {
  char digits[24];
  std::size_t count = 0;
  // Work on the negative side, which holds every int64 value.
  std::int64_t rest = value < 0 ? value : -value;
  do {
    // rest % 10 is zero or negative here, so '0' minus it is a digit. For 42, rest -42 gives '2',
    // then rest -4 gives '4', and the digits are then written in reverse order. The 24 bytes hold
    // the 19 digits of any int64.
    digits[count++] = static_cast<char>('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) {
    append('-');
  }
  while (count > 0) {
    append(digits[--count]);
  }
  terminate();
  return *this;
}

FixedText &FixedText::hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char digits[16];
  std::size_t count = 0;
  // The do-while writes at least one digit, so 0 comes out as "0x0". No leading zeros are added.
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  append('0');
  append('x');
  while (count > 0) {
    append(digits[--count]);
  }
  terminate();
  return *this;
}

FixedText &FixedText::utcTime(std::int64_t secondsSinceEpoch) {
  std::int64_t days = secondsSinceEpoch / 86400;
  // Division truncates toward zero, so a negative time is moved back one whole day. For -1, days
  // becomes -1 and secondsOfDay becomes 86399, which gives 1969-12-31T23:59:59Z.
  std::int64_t secondsOfDay = secondsSinceEpoch % 86400;
  if (secondsOfDay < 0) {
    secondsOfDay += 86400;
    days -= 1;
  }
  // Civil date from a day count (proleptic Gregorian calendar, eras of 400 years).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months are counted from March, so a leap day is the last day of its year. Worked through for 0
  // seconds: dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthIndex 10, day 1, month 1 and year
  // 1970.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  auto twoDigits = [this](std::int64_t value) {
    append(static_cast<char>('0' + value / 10));
    append(static_cast<char>('0' + value % 10));
  };
  // Years 0 to 999 are padded to four digits, so year 5 becomes "0005". Negative years are written
  // without padding.
  if (year >= 0 && year < 1000) {
    append('0');
    if (year < 100) {
      append('0');
    }
    if (year < 10) {
      append('0');
    }
  }
  decimal(year);
  append('-');
  twoDigits(month);
  append('-');
  twoDigits(day);
  append('T');
  twoDigits(secondsOfDay / 3600);
  append(':');
  twoDigits(secondsOfDay / 60 % 60);
  append(':');
  twoDigits(secondsOfDay % 60);
  append('Z');
  terminate();
  return *this;
}

void FixedText::append(char c) {
  // The last byte of the buffer is never filled, so at most capacity_ - 1 characters are stored. A
  // buffer of size zero stores nothing and is marked truncated at once.
  if (capacity_ == 0 || size_ + 1 >= capacity_) {
    truncated_ = true;
    return;
  }
  buffer_[size_++] = c;
}

const char *signalName(int signal) {
  switch (signal) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGABRT:
    return "SIGABRT";
  case SIGBUS:
    return "SIGBUS";
  case SIGFPE:
    return "SIGFPE";
  case SIGILL:
    return "SIGILL";
  default:
    return nullptr;
  }
}

namespace {

// Reads a hex number at `at`; false when there is no hex digit.
bool readHex(const char *&at, const char *end, std::uint64_t &value) {
  value = 0;
  const char *begin = at;
  while (at < end) {
    const char c = *at;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // Checked before the 17th digit is added, so a value wider than 64 bits fails instead of
    // wrapping around.
    if (at - begin >= 16) {
      return false; // longer than 64 bits
    }
    value = value * 16 + static_cast<std::uint64_t>(digit);
    ++at;
  }
  return at > begin;
}

bool expect(const char *&at, const char *end, char c) {
  if (at < end && *at == c) {
    ++at;
    return true;
  }
  return false;
}

void skipSpaces(const char *&at, const char *end) {
  while (at < end && *at == ' ') {
    ++at;
  }
}

void skipField(const char *&at, const char *end) {
  while (at < end && *at != ' ' && *at != '\n') {
    ++at;
  }
}

} // namespace

// A maps line: "start-end perms offset dev inode   path".
bool findExecutableMapping(const char *maps, std::size_t length, std::uintptr_t address,
                           Mapping &out) {
  const char *at = maps;
  const char *end = maps + length;
  while (at < end) {
    const char *lineEnd = at;
    while (lineEnd < end && *lineEnd != '\n') {
      ++lineEnd;
    }
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
    std::uint64_t offset = 0;
    const char *cursor = at;
    bool parsed = readHex(cursor, lineEnd, start) && expect(cursor, lineEnd, '-') &&
                  readHex(cursor, lineEnd, stop) && expect(cursor, lineEnd, ' ');
    bool executable = false;
    // The permission field is taken as four characters, and the third one marks the mapping as
    // executable. A line too short to hold it does not parse.
    if (parsed && lineEnd - cursor >= 4) {
      executable = cursor[2] == 'x';
      cursor += 4;
      skipSpaces(cursor, lineEnd);
      parsed = readHex(cursor, lineEnd, offset);
    } else {
      parsed = false;
    }
    // The range is half-open, so an address equal to the mapping's end belongs to the next
    // mapping. Lines that fail to parse are skipped.
    if (parsed && executable && address >= start && address < stop) {
      skipSpaces(cursor, lineEnd);
      skipField(cursor, lineEnd); // device
      skipSpaces(cursor, lineEnd);
      skipField(cursor, lineEnd); // inode
      skipSpaces(cursor, lineEnd);
      out.start = static_cast<std::uintptr_t>(start);
      out.end = static_cast<std::uintptr_t>(stop);
      out.fileOffset = offset;
      // The path points into the maps text and is not terminated, so pathLength must be used. For
      // an anonymous mapping, the length is 0.
      out.path = cursor;
      out.pathLength = static_cast<std::size_t>(lineEnd - cursor);
      return true;
    }
    at = lineEnd < end ? lineEnd + 1 : end;
  }
  return false;
}

} // namespace platform::crash_format
