#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace zorpa_components {

// Radii of the four corners.
struct CornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;

  static CornerRadii all(double radius) { return {radius, radius, radius, radius}; }
  bool operator==(const CornerRadii &) const = default;
};

struct BorderSide {
  QColor color;
  double width = 1;
  bool operator==(const BorderSide &) const = default;
};

// Paints a rounded rectangle (fill and optional border) with per-corner radii.
void paintRoundedBox(QPainter &painter, const QRectF &rect, const CornerRadii &radii,
                     const std::optional<QColor> &fill,
                     const std::optional<BorderSide> &border = std::nullopt);

} // namespace zorpa_components
