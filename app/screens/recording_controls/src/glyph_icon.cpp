/*
 * Draws a fixed set of line icons with QPainter. paintGlyph maps a 24 by 24 grid onto the largest
 * square centred in the box and calls drawOnGrid, which strokes each glyph with a round pen and
 * fills some shapes in the same colour. GlyphIcon is a fixed-size, mouse-transparent widget that
 * paints one glyph. Without a given colour, it uses white or black according to the brightness
 * looked up from it at paint time.
 */
#include "screens/recording_controls/glyph_icon.h"

#include "zorpa_components/kit_context.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lorvo_app {

namespace {

// Glyphs are drawn on a 24 by 24 grid and scaled to the box.
void drawOnGrid(QPainter &p, Glyph glyph, const QColor &color) {
  // The width of 2 is in grid units and scales with the grid: a 48 px box gives a 4 px stroke.
  QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
  case Glyph::microphone:
  case Glyph::microphoneOff: {
    // Only the microphone capsule is filled; the off variant keeps it as an outline.
    if (glyph == Glyph::microphone) {
      p.setBrush(color);
    }
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    // Resets the brush so the arc and stand are stroked only.
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. This arc runs 140 degrees counterclockwise from
    // 200, around the lower part of the capsule.
    p.drawArc(QRectF(5.5, 5, 13, 13), 200 * 16, 140 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21));
    p.drawLine(QPointF(9, 21), QPointF(15, 21));
    if (glyph == Glyph::microphoneOff) {
      // A diagonal slash across the grid marks the off state.
      p.drawLine(QPointF(4, 4), QPointF(20, 20));
    }
    break;
  }
  case Glyph::history: {
    // The negative span runs clockwise for 310 degrees, leaving a gap on the left where the
    // arrowhead is drawn.
    p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -310 * 16);
    p.drawLine(QPointF(12, 8), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15, 14));
    QPainterPath head;
    // An open V pointing down, drawn at the left end of the arc.
    head.moveTo(2, 10);
    head.lineTo(5, 14);
    head.lineTo(8, 10);
    p.drawPath(head);
    break;
  }
  case Glyph::send: {
    QPainterPath plane;
    plane.moveTo(3, 4);
    plane.lineTo(21, 12);
    plane.lineTo(3, 20);
    plane.lineTo(6, 12);
    plane.closeSubpath();
    p.setBrush(color);
    p.drawPath(plane);
    break;
  }
  case Glyph::download:
    p.drawLine(QPointF(12, 4), QPointF(12, 15));
    p.drawLine(QPointF(7, 10), QPointF(12, 15));
    p.drawLine(QPointF(17, 10), QPointF(12, 15));
    p.drawLine(QPointF(5, 20), QPointF(19, 20));
    break;
  case Glyph::play: {
    QPainterPath triangle;
    triangle.moveTo(8, 5);
    triangle.lineTo(19, 12);
    triangle.lineTo(8, 19);
    triangle.closeSubpath();
    p.setBrush(color);
    p.drawPath(triangle);
    break;
  }
  case Glyph::pause:
    // With no pen, each bar is exactly its rect, not widened by a stroke.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(QRectF(7, 5, 3.5, 14));
    p.drawRect(QRectF(13.5, 5, 3.5, 14));
    break;
  case Glyph::arrowForward:
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
    p.drawLine(QPointF(14, 6), QPointF(20, 12));
    p.drawLine(QPointF(14, 18), QPointF(20, 12));
    break;
  case Glyph::autorenew:
    // Two 150-degree arcs with 30-degree gaps between them; the line pairs that follow draw an
    // arrowhead at the end of each arc.
    p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
    p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
    p.drawLine(QPointF(18, 5), QPointF(18.1, 9.5));
    p.drawLine(QPointF(18.1, 9.5), QPointF(13.8, 8.6));
    p.drawLine(QPointF(6, 19), QPointF(5.9, 14.5));
    p.drawLine(QPointF(5.9, 14.5), QPointF(10.2, 15.4));
    break;
  case Glyph::circle:
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    break;
  case Glyph::cancel:
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
    break;
  case Glyph::check:
    p.drawLine(QPointF(5, 12.5), QPointF(10, 17.5));
    p.drawLine(QPointF(10, 17.5), QPointF(19, 7));
    break;
  }
}

} // namespace

void paintGlyph(QPainter &painter, const QRectF &box, Glyph glyph, const QColor &color) {
  // Uses the shorter side so the glyph keeps its shape: a 30 by 20 box gives side 20, an x offset
  // of 5 and a scale of 20/24.
  const double side = std::min(box.width(), box.height());
  // save and restore keep this transform and render hint from reaching the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.scale(side / 24.0, side / 24.0);
  drawOnGrid(painter, glyph, color);
  painter.restore();
}

GlyphIcon::GlyphIcon(Glyph glyph, int size, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(std::move(color)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor GlyphIcon::color() const {
  if (color_) {
    return *color_;
  }
  // With no fixed colour, the colour follows the brightness of the widget's context each time it
  // paints.
  return zorpa_components::ComponentsContextExtension::onBrightness<QColor>(this, Qt::white,
                                                                            Qt::black);
}

void GlyphIcon::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  paintGlyph(painter, QRectF(rect()), glyph_, color());
}

} // namespace lorvo_app
