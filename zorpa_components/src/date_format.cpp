/*
 * Formats a date-time by walking a pattern from left to right. Each run of one repeated ASCII
 * letter becomes a date or time field, quoted text is copied literally, and any other character
 * passes through unchanged. Month names, weekday names and the AM/PM texts come from a locale. By
 * default that locale is a process-wide one that starts as the system locale and can be replaced.
 */
#include "zorpa_components/date_format.h"

namespace zorpa_components {

namespace {
// One static locale is shared by every call that passes none. setDefaultDateLocale overwrites it
// in place, so later calls see the new locale.
QLocale &dateLocale() {
  static QLocale locale = QLocale::system();
  return locale;
}

// Zero-pads to at least width digits but never cuts a longer value. For example, padded(7, 2)
// gives "07" and padded(2024, 2) gives "2024".
QString padded(int value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}
} // namespace

void setDefaultDateLocale(const QLocale &locale) {
  dateLocale() = locale;
}
QLocale defaultDateLocale() {
  return dateLocale();
}

QString buildDateTimeText(const QDateTime &dateTime, const QString &pattern) {
  return buildDateTimeText(dateTime, pattern, dateLocale());
}

QString buildDateTimeText(const QDateTime &dateTime, const QString &pattern,
                          const QLocale &locale) {
  const QDate date = dateTime.date();
  const QTime time = dateTime.time();
  QString out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('\'')) {
      // Quoted text; '' is a single quote.
      if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
        out += QLatin1Char('\'');
        i += 2;
        continue;
      }
      // A quote that is never closed copies the rest of the pattern literally.
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == QLatin1Char('\'')) {
          if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += pattern[i++];
      }
      continue;
    }
    // Non-letters and non-ASCII letters are copied as they are, so separators such as ':' or '-'
    // need no quoting.
    if (!c.isLetter() || c.unicode() > 127) {
      out += c;
      ++i;
      continue;
    }
    // The field width is the length of the run of the same letter. For example, "yyyy" gives n =
    // 4.
    qsizetype run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) {
      ++run;
    }
    const int n = static_cast<int>(run);
    switch (c.toLatin1()) {
    case 'y':
      // Exactly two y's keep the last two digits, so 2024 gives "24". Any other count pads the
      // full year, so a single "y" gives "2024".
      out += n == 2 ? padded(date.year() % 100, 2) : padded(date.year(), n);
      break;
    case 'M':
    case 'L': {
      const bool standalone = c == QLatin1Char('L');
      // Four or more letters give the long name, three give the short name, and one or two give
      // the zero-padded number, so "MM" in March gives "03". L uses the standalone forms of the
      // names.
      if (n >= 4) {
        out += standalone ? locale.standaloneMonthName(date.month(), QLocale::LongFormat)
                          : locale.monthName(date.month(), QLocale::LongFormat);
      } else if (n == 3) {
        out += standalone ? locale.standaloneMonthName(date.month(), QLocale::ShortFormat)
                          : locale.monthName(date.month(), QLocale::ShortFormat);
      } else {
        out += padded(date.month(), n);
      }
      break;
    }
    case 'd':
      out += padded(date.day(), n);
      break;
    case 'E':
      out += locale.dayName(date.dayOfWeek(), n >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
      break;
    case 'H':
      out += padded(time.hour(), n);
      break;
    case 'h': {
      // Uses the 12-hour clock with 12 for both midnight and noon. For example, hour 0 gives 12
      // and hour 13 gives 1.
      const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
      out += padded(hour, n);
      break;
    }
    case 'm':
      out += padded(time.minute(), n);
      break;
    case 's':
      out += padded(time.second(), n);
      break;
    case 'S': {
      // Fractions of a second, cut to n digits.
      QString millis = padded(time.msec(), 3);
      // With n <= 3 the leading digits are kept, so 45 ms is "045" and "S" gives "0". Past three
      // digits, zeros are appended, since only milliseconds are known.
      out += n <= 3 ? millis.left(n) : millis + QString(n - 3, QLatin1Char('0'));
      break;
    }
    case 'a':
      out += time.hour() < 12 ? locale.amText() : locale.pmText();
      break;
    default:
      // Any other ASCII letter is copied as written, with its whole run.
      out += QString(n, c);
      break;
    }
    i += run;
  }
  return out;
}

} // namespace zorpa_components
