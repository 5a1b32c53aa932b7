#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zorpa_components {

// Formats `dateTime` with a pattern of Unicode date-format letters ("dd.MM.yyyy HH:mm",
// "dd. MMMM yyyy, HH:mm"): y, M/L (MMM and MMMM: month names), d, E (weekday names), H, h, m,
// s, S (fractions), a; text in single quotes is copied, '' is a quote. Names come from the
// default date locale.
QString buildDateTimeText(const QDateTime &dateTime, const QString &pattern);
QString buildDateTimeText(const QDateTime &dateTime, const QString &pattern, const QLocale &locale);

// The locale of month and weekday names (the signed-in shell sets the chosen language).
void setDefaultDateLocale(const QLocale &locale);
QLocale defaultDateLocale();

} // namespace zorpa_components
