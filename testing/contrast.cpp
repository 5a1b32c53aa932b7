/*
 * Computes the contrast ratio of two colours from their relative luminance, using the sRGB and
 * WCAG formula. A translucent foreground is first blended over the background.
 */
#include "testing/contrast.h"

#include <algorithm>
#include <cmath>

namespace testing_support {
namespace {

double relativeLuminance(const QColor &color) {
  auto channel = [](double c) {
    // Converts a gamma-encoded sRGB channel in 0..1 to linear light before the channels are
    // weighted.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

} // namespace

QColor over(const QColor &top, const QColor &below) {
  const double a = top.alphaF();
  // The result has full alpha, and the alpha of below is ignored.
  return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                          top.greenF() * a + below.greenF() * (1 - a),
                          top.blueF() * a + below.blueF() * (1 - a));
}

double contrast(const QColor &foreground, const QColor &background) {
  const double a = relativeLuminance(over(foreground, background)) + 0.05;
  const double b = relativeLuminance(background) + 0.05;
  // Dividing the larger value by the smaller gives a ratio of at least 1 in either order. For
  // example, black on white gives (1 + 0.05) / (0 + 0.05) = 21.
  return std::max(a, b) / std::min(a, b);
}

} // namespace testing_support
