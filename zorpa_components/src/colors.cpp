/*
 * Derives related colours: a copy with a new alpha, and lighter or darker versions made by moving
 * only the HSL lightness, so hue, saturation and alpha stay as they were.
 */
#include "zorpa_components/colors.h"

#include <algorithm>
#include <cmath>

namespace zorpa_components::colors {

QColor withOpacity(const QColor &color, double opacity) {
  QColor result = color;
  // Opacity is clamped to 0..1 and then rounded onto 0..255. For example, 0.5 gives 127.5, which
  // rounds to 128.
  result.setAlpha(static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)));
  return result;
}

namespace {
QColor shiftLightness(const QColor &color, double delta) {
  const QColor hsl = color.toHsl();
  const double lightness = std::clamp(hsl.lightnessF() + delta, 0.0, 1.0);
  QColor result = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF());
  return result.toRgb();
}
} // namespace

QColor lighten(const QColor &color, double amount) {
  return shiftLightness(color, amount);
}
QColor darken(const QColor &color, double amount) {
  return shiftLightness(color, -amount);
}

} // namespace zorpa_components::colors
