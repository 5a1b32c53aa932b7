#pragma once

#include "zorpa_modals/modal_type.h"
#include "zorpa_modals/sheet_transition.h"

#include <QMargins>
#include <QPointF>
#include <QSizeF>

namespace zorpa_modals {

// The kit's own presentation: a sheet floating in a bottom corner, 16 away from the edges.
struct FloatingBottomSheetType {
  FloatingBottomSheetPosition position = FloatingBottomSheetPosition::bottomRightDialog;

  static constexpr runtime::Clock::Duration kOpenDuration{350};
  static constexpr runtime::Clock::Duration kCloseDuration{300};
  static constexpr double kRadius = 28;
  static constexpr double kMargin = 16;
  static QMargins margins() { return {16, 16, 16, 16}; }

  // The sheet's width in an area `areaWidth` wide: 312 above 523, else 240 above 240, else 70 %
  // of the area.
  static double widthFor(double areaWidth);
  // The tallest the sheet may be in an area `areaHeight` high: 80 % of it.
  static double maxHeightFor(double areaHeight);
  // The top-left corner of a sheet of `sheet` size in an area of `area` size.
  QPointF positionFor(const QSizeF &area, const QSizeF &sheet) const;
  // The look at animation value `t` (0 closed, 1 open) of a sheet of `sheet` size; `closing`
  // selects the fade interval of the way out.
  TransitionFrame transition(double t, bool closing, const QSizeF &sheet) const;
};

} // namespace zorpa_modals
