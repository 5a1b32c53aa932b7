/*
 * Draws small line icons by code point. The kit's own glyphs are stroked on a 24-unit grid, and
 * further code points can be registered at run time with a painter function that draws on the same
 * grid. Icon is a fixed-size square widget that paints one glyph. It takes its colour either from
 * a fixed value or from the brightness of the surrounding theme.
 */
#include "zorpa_components/icons.h"

#include "zorpa_components/kit_context.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace zorpa_components {

namespace icons {

namespace {
// Registry filled by addGlyph: one static map for the process, keyed by code point. Registering
// the same code point again replaces the earlier painter.
std::map<char32_t, GlyphPainter> &addedGlyphs() {
  static std::map<char32_t, GlyphPainter> glyphs;
  return glyphs;
}

// Must list exactly the cases handled in paint's switch, because added painters are reached only
// in its default branch. This check keeps addGlyph from registering a painter that paint would
// never call.
bool isOwnGlyph(char32_t codePoint) {
  switch (codePoint) {
  case success:
  case info:
  case warning:
  case error:
  case close:
  case chevronRight:
  case chevronLeft:
  case check:
  case deleteOutline:
  case alertCircle:
  case refresh:
  case copy:
    return true;
  default:
    return false;
  }
}
} // namespace

// True for built-in and registered glyphs. Unknown code points still paint, as a square outline.
bool isKnown(char32_t codePoint) {
  return isOwnGlyph(codePoint) || addedGlyphs().count(codePoint) > 0;
}

void addGlyph(char32_t codePoint, GlyphPainter painter) {
  if (isOwnGlyph(codePoint)) {
    throw std::invalid_argument("the kit's own glyphs cannot be replaced");
  }
  addedGlyphs()[codePoint] = std::move(painter);
}

void paint(QPainter &painter, const QRectF &box, char32_t codePoint, const QColor &color) {
  // The glyph is a square sized by the shorter side of the box; an empty or inverted box draws
  // nothing.
  const qreal size = std::min(box.width(), box.height());
  if (size <= 0) {
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Draw on a 24-unit grid centred in the box.
  painter.translate(box.center().x() - size / 2, box.center().y() - size / 2);
  // For example, a 48x32 box at the origin gives size 32. The grid is shifted 8 to the right and
  // scaled by 32/24, which centres the glyph horizontally.
  painter.scale(size / 24.0, size / 24.0);
  // The 2-unit pen scales with the grid, so the stroke is 3 px wide at size 36.
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A shared circle of radius 9 around the grid centre (12, 12), used by the round glyphs.
  const QRectF ring(3, 3, 18, 18);
  switch (codePoint) {
  case success:
    painter.drawEllipse(ring);
    painter.drawPolyline(QPolygonF{{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
    break;
  case info:
    painter.drawEllipse(ring);
    painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(12, 7.8), 1.3, 1.3);
    break;
  case warning: {
    QPainterPath triangle;
    triangle.moveTo(12, 3.5);
    triangle.lineTo(21.5, 20);
    triangle.lineTo(2.5, 20);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(12, 17), 1.2, 1.2);
    break;
  }
  case error:
    painter.drawEllipse(ring);
    painter.drawLine(QPointF(9, 9), QPointF(15, 15));
    painter.drawLine(QPointF(15, 9), QPointF(9, 15));
    break;
  case close:
    painter.drawLine(QPointF(6, 6), QPointF(18, 18));
    painter.drawLine(QPointF(18, 6), QPointF(6, 18));
    break;
  case chevronRight:
    painter.drawPolyline(QPolygonF{{9, 5.5}, {15.5, 12}, {9, 18.5}});
    break;
  case chevronLeft:
    painter.drawPolyline(QPolygonF{{15, 5.5}, {8.5, 12}, {15, 18.5}});
    break;
  case check:
    painter.drawPolyline(QPolygonF{{5, 12.5}, {9.5, 17}, {19, 7}});
    break;
  case deleteOutline:
    painter.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
    painter.drawPolyline(QPolygonF{{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}});
    painter.drawPolygon(QPolygonF{{6.5, 6.5}, {7.5, 20}, {16.5, 20}, {17.5, 6.5}});
    painter.drawLine(QPointF(10.5, 10), QPointF(10.5, 16.5));
    painter.drawLine(QPointF(13.5, 10), QPointF(13.5, 16.5));
    break;
  case alertCircle:
    painter.drawEllipse(ring);
    painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(12, 16.3), 1.3, 1.3);
    break;
  case refresh:
    // QPainter arc angles are in sixteenths of a degree. This arc starts at 60 degrees and spans
    // 300, which leaves a gap for the arrow head.
    painter.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
    painter.drawPolyline(QPolygonF{{15.5, 3.5}, {15.5, 7.2}, {19.2, 7.2}});
    break;
  case copy:
    painter.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
    painter.drawPolyline(QPolygonF{{16, 8}, {16, 4}, {4, 4}, {4, 16}, {8, 16}});
    break;
  default:
    // An added painter gets the painter already translated, scaled and given the pen. It also runs
    // inside the same save/restore pair, so changes it makes do not outlast this call.
    if (auto added = addedGlyphs().find(codePoint); added != addedGlyphs().end()) {
      added->second(painter, color);
    } else {
      // Fallback for an unregistered code point: a plain square outline.
      painter.drawRect(QRectF(4, 4, 16, 16));
    }
    break;
  }
  painter.restore();
}

} // namespace icons

Icon::Icon(char32_t codePoint, int size, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), codePoint_(codePoint), size_(size), color_(std::move(color)) {
  setFixedSize(size_, size_);
  // Mouse events pass through the icon to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Icon::setIconSize(int size) {
  size_ = size;
  setFixedSize(size_, size_);
  update();
}

QColor Icon::color() const {
  if (color_) {
    return *color_;
  }
  // With no colour set, the widget picks white or black from the brightness around it, and it does
  // this again on every paint.
  return ComponentsContextExtension::onBrightness(this, colors::white, colors::black);
}

void Icon::setColor(std::optional<QColor> color) {
  color_ = std::move(color);
  update();
}

void Icon::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  icons::paint(painter, rect(), codePoint_, color());
}

} // namespace zorpa_components
