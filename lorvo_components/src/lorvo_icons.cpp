/*
 * Draws the product's extra glyphs as painter strokes on a 24-unit grid and registers each with
 * the kit's icon table under its code point. allGlyphs lists the glyphs by counting through the
 * enum's code points from sun to edit, and icon runs the registration once, on its first call,
 * before returning the code point. Each registered lambda captures one glyph and forwards to
 * paintGlyph, which draws with whatever pen the kit set up and uses the colour only where a shape
 * is filled.
 */
#include "lorvo_components/lorvo_icons.h"

#include "zorpa_components/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lorvo_components::lorvo_icons {
namespace {

// Each glyph on the kit's 24-unit grid; the painter holds a round pen of the icon colour.
void drawMicrophoneBody(QPainter &p) {
  // A 6-wide rectangle with corner radius 3 rounds both short ends fully, giving a capsule from y
  // 3 to 14.
  p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
}

void drawMicrophoneStand(QPainter &p) {
  // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
  // 200° and sweeping 140° ends at 340° and passes 270°, the bottom, so the cradle's lowest point
  // is (12, 18), exactly where the stem begins.
  p.drawArc(QRectF(5.5, 5, 13, 13), 200 * 16, 140 * 16);
  p.drawLine(QPointF(12, 18), QPointF(12, 21));
  p.drawLine(QPointF(9, 21), QPointF(15, 21));
}

void drawEye(QPainter &p) {
  QPainterPath eye;
  // Two quadratic curves share the corner points (2.5, 12) and (21.5, 12), bowing up to y 3 and
  // down to y 21 to form the almond outline.
  eye.moveTo(2.5, 12);
  eye.quadTo(12, 3, 21.5, 12);
  eye.quadTo(12, 21, 2.5, 12);
  p.drawPath(eye);
  p.drawEllipse(QPointF(12, 12), 3, 3);
}

void drawPersonOutline(QPainter &p) {
  p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
  QPainterPath body;
  body.moveTo(4.5, 20.5);
  // Both control points sit at y 15, so the shoulders rise from 20.5 to about 16.4 at the middle,
  // and closing the subpath draws the flat base line.
  body.cubicTo(4.5, 15, 19.5, 15, 19.5, 20.5);
  body.closeSubpath();
  p.drawPath(body);
}

// Every case draws stroked outlines with the painter's pen; only microphoneFilled sets a brush,
// and it clears it before returning.
void paintGlyph(Glyph glyph, QPainter &p, const QColor &color) {
  switch (glyph) {
  case Glyph::sun:
    p.drawEllipse(QPointF(12, 12), 4, 4);
    for (int i = 0; i < 8; ++i) {
      // Eight rays 45° apart. For i = 0 the ray runs from (18.5, 12) to (21, 12), leaving a
      // 2.5-unit gap outside the disc of radius 4.
      const double angle = i * M_PI / 4;
      p.drawLine(QPointF(12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle)),
                 QPointF(12 + 9 * std::cos(angle), 12 + 9 * std::sin(angle)));
    }
    break;
  case Glyph::moon: {
    QPainterPath moon;
    moon.addEllipse(QPointF(12, 12), 8, 8);
    QPainterPath bite;
    bite.addEllipse(QPointF(16, 8.5), 6.5, 6.5);
    // Removing a circle of radius 6.5 centred up and to the right from the radius-8 disc leaves a
    // crescent on the lower left.
    p.drawPath(moon.subtracted(bite));
    break;
  }
  case Glyph::microphone:
    drawMicrophoneBody(p);
    drawMicrophoneStand(p);
    break;
  case Glyph::microphoneFilled:
    // The brush fills only the body; it is reset to none before the stand so no later shape is
    // filled.
    p.setBrush(color);
    drawMicrophoneBody(p);
    p.setBrush(Qt::NoBrush);
    drawMicrophoneStand(p);
    break;
  case Glyph::microphoneOff:
    drawMicrophoneBody(p);
    drawMicrophoneStand(p);
    // The diagonal from (4, 4) to (20, 20) is the strike-through shared with eyeOff.
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
    break;
  case Glyph::keyboard:
    p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
    for (int row = 0; row < 2; ++row) {
      // Two rows of five dots at x 6, 9, 12, 15 and 18, at y 9.5 and 12.3, above a space bar at y
      // 15.
      for (int column = 0; column < 5; ++column) {
        p.drawPoint(QPointF(6 + column * 3, 9.5 + row * 2.8));
      }
    }
    p.drawLine(QPointF(8, 15), QPointF(16, 15));
    break;
  case Glyph::personOutline:
    drawPersonOutline(p);
    break;
  case Glyph::accountCircle:
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    p.drawEllipse(QPointF(12, 9.5), 3, 3);
    // Sweeping from 30° to 150° draws only the upper part of the ellipse, the shoulders under the
    // head.
    p.drawArc(QRectF(6.5, 14, 11, 8), 30 * 16, 120 * 16);
    break;
  case Glyph::email:
    p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
    p.drawPolyline(QPolygonF{{3.5, 6.5}, {12, 13}, {20.5, 6.5}});
    break;
  case Glyph::key:
    p.drawEllipse(QPointF(7.5, 12), 4, 4);
    p.drawLine(QPointF(11.5, 12), QPointF(21, 12));
    // Two teeth hang below the shaft at x 18 and x 15, the outer one longer.
    p.drawLine(QPointF(18, 12), QPointF(18, 15.5));
    p.drawLine(QPointF(15, 12), QPointF(15, 14.5));
    break;
  case Glyph::eye:
    drawEye(p);
    break;
  case Glyph::eyeOff:
    drawEye(p);
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
    break;
  case Glyph::lockReset:
    // Sweeping from 120° round to 420° (60°) leaves a 60° opening at the top; the polyline adds an
    // arrowhead on the upper left.
    p.drawArc(QRectF(3, 3, 18, 18), 120 * 16, 300 * 16);
    p.drawPolyline(QPolygonF{{3.5, 4.5}, {5.2, 8.2}, {9, 7}});
    p.drawRoundedRect(QRectF(8.5, 11, 7, 5.5), 1, 1);
    p.drawArc(QRectF(10, 8, 4, 5), 0, 180 * 16);
    break;
  case Glyph::arrowRight:
    p.drawLine(QPointF(4, 12), QPointF(19.5, 12));
    p.drawPolyline(QPolygonF{{13.5, 6}, {19.5, 12}, {13.5, 18}});
    break;
  case Glyph::plus:
    p.drawLine(QPointF(12, 4.5), QPointF(12, 19.5));
    p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
    break;
  case Glyph::checkCircle:
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawPolyline(QPolygonF{{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
    break;
  case Glyph::bug:
    p.drawEllipse(QRectF(7, 7, 10, 13));
    p.drawLine(QPointF(12, 11), QPointF(12, 19.5));
    p.drawLine(QPointF(3.5, 11), QPointF(7.2, 12));
    p.drawLine(QPointF(20.5, 11), QPointF(16.8, 12));
    p.drawLine(QPointF(3.5, 17.5), QPointF(7.5, 16));
    p.drawLine(QPointF(20.5, 17.5), QPointF(16.5, 16));
    p.drawLine(QPointF(9, 4), QPointF(10, 7.2));
    p.drawLine(QPointF(15, 4), QPointF(14, 7.2));
    break;
  case Glyph::chatBubble: {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
    p.drawPath(bubble);
    p.drawPolyline(QPolygonF{{7, 17}, {7, 21}, {11.5, 17}});
    break;
  }
  case Glyph::lightbulb:
    // Sweeping from -40° to 220° leaves a 100° opening centred on the bottom, where the two neck
    // lines start at y 14.
    p.drawArc(QRectF(5.5, 2.5, 13, 13), -40 * 16, 260 * 16);
    p.drawLine(QPointF(9.2, 14), QPointF(9.5, 17.5));
    p.drawLine(QPointF(14.8, 14), QPointF(14.5, 17.5));
    p.drawLine(QPointF(9.5, 17.5), QPointF(14.5, 17.5));
    p.drawLine(QPointF(10, 20.5), QPointF(14, 20.5));
    break;
  case Glyph::feedback:
    p.drawRoundedRect(QRectF(3, 3.5, 18, 13.5), 2, 2);
    p.drawPolyline(QPolygonF{{6, 17}, {6, 21}, {10, 17}});
    p.drawLine(QPointF(12, 6.5), QPointF(12, 11));
    p.drawPoint(QPointF(12, 14));
    break;
  case Glyph::send: {
    QPainterPath plane;
    plane.moveTo(3, 4);
    plane.lineTo(21, 12);
    plane.lineTo(3, 20);
    plane.lineTo(6, 12);
    plane.closeSubpath();
    p.drawPath(plane);
    p.drawLine(QPointF(6, 12), QPointF(13, 12));
    break;
  }
  case Glyph::logout:
    p.drawPolyline(QPolygonF{{10, 3.5}, {4, 3.5}, {4, 20.5}, {10, 20.5}});
    p.drawLine(QPointF(9, 12), QPointF(20.5, 12));
    p.drawPolyline(QPolygonF{{16, 7.5}, {20.5, 12}, {16, 16.5}});
    break;
  case Glyph::restore:
    // Starting at -120° and sweeping 300° ends at 180°, at (4, 12) on the left, where the
    // arrowhead polyline sits; the second polyline draws clock hands.
    p.drawArc(QRectF(4, 4, 16, 16), -120 * 16, 300 * 16);
    p.drawPolyline(QPolygonF{{2.5, 9}, {4.6, 12.8}, {8, 10.5}});
    p.drawPolyline(QPolygonF{{12, 8}, {12, 12}, {15, 14}});
    break;
  case Glyph::accessibility:
    p.drawEllipse(QPointF(12, 4.5), 1.8, 1.8);
    p.drawLine(QPointF(4.5, 8.5), QPointF(19.5, 8.5));
    p.drawLine(QPointF(12, 8.5), QPointF(12, 14));
    p.drawPolyline(QPolygonF{{8, 21}, {12, 14}, {16, 21}});
    break;
  case Glyph::edit: {
    QPainterPath pencil;
    pencil.moveTo(4, 20);
    pencil.lineTo(5, 15.5);
    pencil.lineTo(15.5, 5);
    pencil.lineTo(19, 8.5);
    pencil.lineTo(8.5, 19);
    pencil.closeSubpath();
    p.drawPath(pencil);
    p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
    break;
  }
  }
}

// Registers every glyph under its own code point; each lambda holds a copy of its glyph, so later
// calls paint the right shape.
void addAll() {
  for (Glyph glyph : allGlyphs()) {
    zorpa_components::icons::addGlyph(
        static_cast<char32_t>(glyph),
        [glyph](QPainter &painter, const QColor &color) { paintGlyph(glyph, painter, color); });
  }
}

} // namespace

// Built once; the loop relies on the enumerators being consecutive, which yields 25 glyphs. A
// glyph declared after edit would be skipped unless the loop's upper bound changes.
const std::vector<Glyph> &allGlyphs() {
  static const std::vector<Glyph> glyphs = [] {
    std::vector<Glyph> all;
    for (auto value = static_cast<char32_t>(Glyph::sun);
         value <= static_cast<char32_t>(Glyph::edit); ++value) {
      all.push_back(static_cast<Glyph>(value));
    }
    return all;
  }();
  return glyphs;
}

char32_t icon(Glyph glyph) {
  // The static initialiser runs addAll exactly once, on the first call, so any code point returned
  // from here is already registered with the kit.
  static const bool added = [] {
    addAll();
    return true;
  }();
  (void)added;
  return static_cast<char32_t>(glyph);
}

} // namespace lorvo_components::lorvo_icons
