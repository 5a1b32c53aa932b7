#pragma once

#include <QPointF>

namespace zorpa_modals {

// What a modal looks like at one moment of its opening or closing animation: drawn at
// `opacity`, moved by `offset` (pixels) and scaled by `scale` around its centre.
struct TransitionFrame {
  double opacity = 1;
  QPointF offset;
  double scale = 1;
};

// The kit's ease-in-out cubic curve on 0..1.
double easeInOutCubic(double t);

// `t` mapped linearly onto 0..1 over the interval [begin, end] (clamped outside it).
double interval(double t, double begin, double end);

} // namespace zorpa_modals
