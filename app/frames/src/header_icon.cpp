/*
 * Paints one of three header glyphs as filled paths, in white for dark brightness and black for
 * light, inside a fixed square. Holes and cut-outs are made by subtracting paths, so the
 * background shows through them. The icon lets mouse events pass to the button below it, and it
 * repaints when the context's brightness changes.
 */
#include "frames/header_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "zorpa_components/brightness_follower.h"

namespace lorvo_app {

using zorpa_components::Brightness;

namespace {

// A cog: eight teeth around a ring with a hole.
void paintSettings(QPainter &painter, const QRectF &box, const QColor &color) {
  const QPointF centre = box.center();
  const double outer = box.width() * 0.48;
  const double inner = box.width() * 0.36;
  QPainterPath cog;
  constexpr int kTeeth = 8;
  // The outline is made of 16 arcs of pi/8 each, alternating between the outer and inner radius:
  // for example, i = 0 spans -pi/16 to pi/16 at the outer radius. The straight lines between arcs
  // form square teeth.
  for (int i = 0; i < kTeeth * 2; ++i) {
    const double from = (i - 0.5) * M_PI / kTeeth;
    const double to = (i + 0.5) * M_PI / kTeeth;
    const double radius = i % 2 == 0 ? outer : inner;
    const QPointF a(centre.x() + radius * qCos(from), centre.y() + radius * qSin(from));
    const QPointF b(centre.x() + radius * qCos(to), centre.y() + radius * qSin(to));
    // Only the first point starts the path; every later one is joined to the previous arc's end by
    // a radial line.
    if (i == 0) {
      cog.moveTo(a);
    } else {
      cog.lineTo(a);
    }
    cog.lineTo(b);
  }
  cog.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(centre, box.width() * 0.15, box.width() * 0.15);
  // Subtracting the hole leaves the centre unpainted.
  painter.fillPath(cog.subtracted(hole), color);
}

// A speech bubble with three lines of text.
void paintFeedback(QPainter &painter, const QRectF &box, const QColor &color) {
  const double w = box.width();
  QPainterPath bubble;
  const QRectF body(box.left() + w * 0.06, box.top() + w * 0.08, w * 0.88, w * 0.66);
  bubble.addRoundedRect(body, w * 0.12, w * 0.12);
  QPainterPath tail;
  tail.moveTo(body.left() + w * 0.18, body.bottom() - 1);
  // The tail's top edge sits one pixel inside the body, so the union is a single shape, and its
  // tip reaches to 0.04 of the width above the box's bottom.
  tail.lineTo(body.left() + w * 0.14, box.bottom() - w * 0.04);
  tail.lineTo(body.left() + w * 0.42, body.bottom() - 1);
  tail.closeSubpath();
  bubble = bubble.united(tail);
  QPainterPath lines;
  for (int i = 0; i < 3; ++i) {
    // The three lines sit at 25, 47 and 69 percent of the body's height; the last one is shorter,
    // 0.4 of the width instead of 0.64.
    const double y = body.top() + body.height() * (0.25 + 0.22 * i);
    const double length = i == 2 ? 0.4 : 0.64;
    lines.addRect(QRectF(body.left() + w * 0.14, y, w * length, w * 0.08));
  }
  painter.fillPath(bubble.subtracted(lines), color);
}

// A person's head and shoulders in a circle.
void paintAccountCircle(QPainter &painter, const QRectF &box, const QColor &color) {
  const double w = box.width();
  const QPointF centre = box.center();
  QPainterPath disc;
  disc.addEllipse(centre, w * 0.48, w * 0.48);
  QPainterPath person;
  person.addEllipse(QPointF(centre.x(), centre.y() - w * 0.12), w * 0.16, w * 0.16);
  person.addEllipse(QPointF(centre.x(), centre.y() + w * 0.42), w * 0.3, w * 0.24);
  QPainterPath clip;
  clip.addEllipse(centre, w * 0.4, w * 0.4);
  // The person is clipped to a circle of radius 0.4 and cut out of the disc of radius 0.48, so a
  // ring 0.08 wide frames the figure and cuts the shoulders off.
  painter.fillPath(disc.subtracted(person.intersected(clip)), color);
}

} // namespace

HeaderIcon::HeaderIcon(HeaderGlyph glyph, Brightness brightness, QWidget *parent)
    : QWidget(parent), glyph_(glyph), brightness_(brightness) {
  setFixedSize(kSize, kSize);
  // Taps pass through the icon to the button underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The given brightness holds until the icon is placed; then the context's.
  zorpa_components::followBrightness(this, brightness, [this](Brightness now) {
    brightness_ = now;
    update();
  });
}

QColor HeaderIcon::color() const {
  return brightness_ == Brightness::dark ? zorpa_components::colors::white
                                         : zorpa_components::colors::black;
}

void HeaderIcon::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The glyphs are drawn in a kSize square that matches the fixed size set in the constructor.
  const QRectF box(0, 0, kSize, kSize);
  switch (glyph_) {
  case HeaderGlyph::settings:
    paintSettings(painter, box, color());
    break;
  case HeaderGlyph::feedback:
    paintFeedback(painter, box, color());
    break;
  case HeaderGlyph::accountCircle:
    paintAccountCircle(painter, box, color());
    break;
  }
}

} // namespace lorvo_app
