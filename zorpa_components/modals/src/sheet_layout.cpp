/*
 * Computes a sheet's rectangle inside an area, and its animation frame at progress t, for each
 * presentation kind. Heights come from the caller's height-for-width function and are clamped to
 * that kind's limit. Floating sheets hand their width, maximum height, position and transition to
 * FloatingBottomSheetType.
 */
#include "zorpa_modals/sheet_layout.h"

#include "zorpa_modals/floating_bottom_sheet.h"

#include <algorithm>
#include <cmath>

namespace zorpa_modals {

namespace {
// An empty function takes the whole limit. A negative limit becomes 0, so the result always lies
// between 0 and max(0, maxHeight).
int boundedHeight(const HeightForWidth &heightFor, int width, int maxHeight) {
  const int wanted = heightFor ? heightFor(width) : maxHeight;
  return std::clamp(wanted, 0, std::max(0, maxHeight));
}
} // namespace

QRect sheetGeometry(const SheetKind &kind, const QSize &area, const HeightForWidth &heightFor,
                    bool rightToLeft) {
  const int areaWidth = area.width();
  const int areaHeight = area.height();
  switch (kind.kind) {
  case PresentationKind::dialog: {
    // The width is the area less a margin on each side, never negative and capped at
    // kDialogMaxWidth. The box is then centred on both axes.
    const int width = std::clamp(areaWidth - 2 * kDialogMargin, 0, kDialogMaxWidth);
    const int height = boundedHeight(heightFor, width, areaHeight - 2 * kDialogMargin);
    return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
  }
  case PresentationKind::bottomSheet: {
    const int maxHeight = static_cast<int>(std::floor(areaHeight * kBottomSheetMaxHeightFactor));
    const int height = boundedHeight(heightFor, areaWidth, maxHeight);
    // Full width, with the bottom edge pinned to the bottom of the area.
    return {0, areaHeight - height, areaWidth, height};
  }
  case PresentationKind::sideSheet: {
    const int width = std::min(areaWidth, kSideSheetMaxWidth);
    // Full height, at the right edge, or at the left edge in right-to-left.
    return {rightToLeft ? 0 : areaWidth - width, 0, width, areaHeight};
  }
  case PresentationKind::floatingSheet: {
    const FloatingBottomSheetType floating{kind.position};
    const double width = FloatingBottomSheetType::widthFor(areaWidth);
    // The height and the returned rectangle use the rounded width, but positionFor is given the
    // unrounded one.
    const int roundedWidth = static_cast<int>(std::round(width));
    const int maxHeight =
        static_cast<int>(std::floor(FloatingBottomSheetType::maxHeightFor(areaHeight)));
    const int height = boundedHeight(heightFor, roundedWidth, maxHeight);
    const QPointF topLeft = floating.positionFor(QSizeF(area), QSizeF(width, height));
    return {static_cast<int>(std::round(topLeft.x())), static_cast<int>(std::round(topLeft.y())),
            roundedWidth, height};
  }
  }
  return {};
}

TransitionFrame sheetTransition(const SheetKind &kind, double t, bool closing, const QSizeF &size,
                                bool rightToLeft) {
  TransitionFrame frame;
  const double curved = easeInOutCubic(t);
  switch (kind.kind) {
  case PresentationKind::dialog:
    // A dialog fades in over the first half of t and grows from 90% to full size. At t = 0.25,
    // opacity is 0.5 and the scale is 0.9 + 0.1 * 0.0625 = 0.90625.
    frame.opacity = interval(t, 0.0, 0.5);
    frame.scale = 0.9 + 0.1 * curved;
    break;
  case PresentationKind::bottomSheet:
    // The offset falls from the full height at t = 0 to zero at t = 1, so the sheet slides up from
    // below. closing is used only by floating sheets.
    frame.offset = QPointF(0, size.height() * (1.0 - curved));
    break;
  case PresentationKind::sideSheet:
    // Slides in from the right edge, or from the left in right-to-left, matching where
    // sheetGeometry places it.
    frame.offset = QPointF((rightToLeft ? -1.0 : 1.0) * size.width() * (1.0 - curved), 0);
    break;
  case PresentationKind::floatingSheet:
    frame = FloatingBottomSheetType{kind.position}.transition(t, closing, size);
    break;
  }
  return frame;
}

} // namespace zorpa_modals
