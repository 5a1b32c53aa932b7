#pragma once

#include <QColor>

namespace zorpa_components {

// The kit's two brightnesses; everything that follows the theme is chosen by one of them.
enum class Brightness { light, dark };

// Colours of the Material Design palette that the kit uses, and small colour helpers.
namespace colors {

inline QColor argb(quint32 value) {
  return QColor::fromRgba(value);
}

inline const QColor blue500 = argb(0xFF2196F3);
inline const QColor green500 = argb(0xFF4CAF50);
inline const QColor red500 = argb(0xFFF44336);
inline const QColor grey500 = argb(0xFF9E9E9E);
inline const QColor grey400 = argb(0xFFBDBDBD);
inline const QColor black = argb(0xFF000000);
inline const QColor white = argb(0xFFFFFFFF);
inline const QColor transparent = argb(0x00000000);

// `color` with its alpha replaced by `opacity` (0..1), rounded the usual way (0.3 -> 77).
QColor withOpacity(const QColor &color, double opacity);

// Moves the lightness of `color` up (lighten) or down (darken) by `amount` (0..1) in HSL.
QColor lighten(const QColor &color, double amount);
QColor darken(const QColor &color, double amount);

} // namespace colors
} // namespace zorpa_components
