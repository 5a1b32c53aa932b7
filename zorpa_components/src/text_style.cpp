/*
 * Turns a TextStyle's optional fields into either a QFont built on a base font or a CSS
 * declaration list for rich text. Unset fields leave the base unchanged. Colour goes only into the
 * CSS, and the CSS always states a text decoration.
 */
#include "zorpa_components/text_style.h"

#include <QStringList>

namespace zorpa_components {

QFont TextStyle::apply(QFont base) const {
  if (pixelSize) {
    base.setPixelSize(*pixelSize);
  }
  if (weight) {
    base.setWeight(*weight);
  }
  if (underline) {
    // apply can only turn underline on, so an underlined base font stays underlined when underline
    // is false.
    base.setUnderline(true);
  }
  return base;
}

QString TextStyle::toCss() const {
  QStringList parts;
  if (pixelSize) {
    parts << QStringLiteral("font-size:%1px").arg(*pixelSize);
  }
  if (weight) {
    // The weight is written as the enum's integer value.
    parts << QStringLiteral("font-weight:%1").arg(static_cast<int>(*weight));
  }
  if (color) {
    parts << QStringLiteral("color:%1").arg(color->name(QColor::HexRgb));
  }
  // The decoration is written even when underline is false.
  parts << (underline ? QStringLiteral("text-decoration:underline")
                      : QStringLiteral("text-decoration:none"));
  return parts.join(QLatin1Char(';'));
}

} // namespace zorpa_components
