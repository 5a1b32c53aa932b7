#pragma once

#include <QColor>

namespace testing_support {

// Least contrast ratios of readable text: body text, and large text or icons.
inline constexpr double kBodyTextContrast = 4.5;
inline constexpr double kLargeTextOrIconContrast = 3.0;

// A colour with transparency as it shows over an opaque background.
QColor over(const QColor &top, const QColor &below);

// The contrast ratio (1 to 21) of `foreground`, seen over `background`, against `background`.
double contrast(const QColor &foreground, const QColor &background);

} // namespace testing_support
