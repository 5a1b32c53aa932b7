/*
 * Sizes, places and animates the floating sheet, which sits in a bottom corner of the area and
 * grows out of that corner.
 */
#include "zorpa_modals/floating_bottom_sheet.h"

namespace zorpa_modals {

double FloatingBottomSheetType::widthFor(double areaWidth) {
  // Width steps down with the area: above 523 it is 312, from 241 to 523 it is 240, and at 240 or
  // below it is 70 %, so an area 200 wide gives 140.
  if (areaWidth > 523) {
    return 312;
  }
  if (areaWidth > 240) {
    return 240;
  }
  return 0.7 * areaWidth;
}

double FloatingBottomSheetType::maxHeightFor(double areaHeight) {
  return 0.8 * areaHeight;
}

QPointF FloatingBottomSheetType::positionFor(const QSizeF &area, const QSizeF &sheet) const {
  // The bottom-left position keeps a kMargin gap from the left edge; every other position keeps
  // the same gap from the right edge.
  const double left = position == FloatingBottomSheetPosition::bottomLeftDialog
                          ? kMargin
                          : area.width() - sheet.width() - kMargin;
  return {left, area.height() - sheet.height() - kMargin};
}

TransitionFrame FloatingBottomSheetType::transition(double t, bool closing,
                                                    const QSizeF &sheet) const {
  TransitionFrame frame;
  // The way out fades over a later stretch, so the sheet is visible while it shrinks away.
  frame.opacity = closing ? interval(t, 0.4, 1.0) : interval(t, 0.0, 1.0 / 3.0);
  const double curved = easeInOutCubic(t);
  const double towardsX = position == FloatingBottomSheetPosition::bottomLeftDialog ? -1.0 : 1.0;
  // While the curve is still 0, the sheet is moved one full width towards its side and one height
  // down, and it is scaled to zero as well; both the offset and the scale reach the resting look
  // together.
  frame.offset = QPointF(towardsX * sheet.width(), sheet.height()) * (1.0 - curved);
  frame.scale = curved;
  return frame;
}

} // namespace zorpa_modals
