/*
 * Easing helpers for sheet transitions: a cubic ease-in-out of t clamped to [0, 1], and t's linear
 * position within [begin, end], also clamped.
 */
#include "zorpa_modals/sheet_transition.h"

#include <QEasingCurve>

#include <algorithm>

namespace zorpa_modals {

double easeInOutCubic(double t) {
  static const QEasingCurve curve(QEasingCurve::InOutCubic);
  return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double interval(double t, double begin, double end) {
  return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

} // namespace zorpa_modals
