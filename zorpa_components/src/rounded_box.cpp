/*
 * Paints a box with its own radius for each corner, filling and optionally stroking a path from
 * roundedPath. paintRoundedBox saves and restores the painter, skips fully transparent fills and
 * borders that are zero-width or transparent, and strokes the border inset by half its width so
 * the line stays inside the rectangle.
 */
#include "zorpa_components/rounded_box.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zorpa_components {

namespace {

QPainterPath roundedPath(const QRectF &r, const CornerRadii &radii) {
  QPainterPath path;
  const auto clampRadius = [&r](double radius) {
    // Each radius is clamped to half the smaller side and is never negative: a radius of 30 on a
    // 40×100 rectangle becomes 20.
    return std::max(0.0, std::min({radius, r.width() / 2, r.height() / 2}));
  };
  const double tl = clampRadius(radii.topLeft);
  const double tr = clampRadius(radii.topRight);
  const double br = clampRadius(radii.bottomRight);
  const double bl = clampRadius(radii.bottomLeft);
  // The outline runs clockwise from the end of the top-left corner, and each corner is a quarter
  // arc drawn only when its radius is above zero.
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  if (tr > 0) {
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  }
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) {
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  }
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) {
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  }
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) {
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  }
  path.closeSubpath();
  return path;
}

} // namespace

void paintRoundedBox(QPainter &painter, const QRectF &rect, const CornerRadii &radii,
                     const std::optional<QColor> &fill, const std::optional<BorderSide> &border) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (fill && fill->alpha() > 0) {
    painter.fillPath(roundedPath(rect, radii), *fill);
  }
  if (border && border->width > 0 && border->color.alpha() > 0) {
    // Example: a width 2 border insets the path by 1 on each side and reduces each radius by 1, so
    // the stroke's outer edge meets the rectangle and its original corners.
    const double inset = border->width / 2;
    QPen pen(border->color, border->width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    CornerRadii inner = radii;
    inner.topLeft = std::max(0.0, inner.topLeft - inset);
    inner.topRight = std::max(0.0, inner.topRight - inset);
    inner.bottomRight = std::max(0.0, inner.bottomRight - inset);
    inner.bottomLeft = std::max(0.0, inner.bottomLeft - inset);
    painter.drawPath(roundedPath(rect.adjusted(inset, inset, -inset, -inset), inner));
  }
  painter.restore();
}

} // namespace zorpa_components
