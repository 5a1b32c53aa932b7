/*
 * Turns a requested ModalType and a window width into a SheetKind, and gives each presentation
 * kind its open and close durations, corner radii and drag-to-dismiss direction. toSheetKind reads
 * the width from the context widget's window, and sheetKindForWidth compares it against
 * kDesktopModalBreakpoint. The responsive ModalTypes therefore become a bottom sheet on a narrow
 * window, and a dialog or a bottom-right floating sheet on a wide one. Every other ModalType keeps
 * the same kind at any width.
 */
#include "zorpa_modals/modal_type.h"

#include <QWidget>

#include <cmath>

namespace zorpa_modals {

using zorpa_components::CornerRadii;
using Duration = runtime::Clock::Duration;

Duration SheetKind::openDuration() const {
  switch (kind) {
  case PresentationKind::dialog:
  case PresentationKind::sideSheet:
    return Duration(300);
  case PresentationKind::bottomSheet:
  case PresentationKind::floatingSheet:
    return Duration(350);
  }
  // Reached only if kind holds a value outside the listed enumerators; it falls back to the
  // dialog's duration.
  return Duration(300);
}

Duration SheetKind::closeDuration() const {
  // Only the floating sheet closes in 300; every other kind closes in 250, which is shorter than
  // its open duration.
  return kind == PresentationKind::floatingSheet ? Duration(300) : Duration(250);
}

CornerRadii SheetKind::shape(bool rightToLeft) const {
  switch (kind) {
  case PresentationKind::dialog:
    return CornerRadii::all(16);
  case PresentationKind::bottomSheet:
    return CornerRadii{16, 16, 0, 0};
  case PresentationKind::sideSheet:
    // The sheet sits at the end side; its start side faces the page and is rounded.
    return rightToLeft ? CornerRadii{0, 16, 16, 0} : CornerRadii{16, 0, 0, 16};
  case PresentationKind::floatingSheet:
    return CornerRadii::all(28);
  }
  return CornerRadii::all(16);
}

// Side sheets are dragged sideways, bottom and floating sheets downward, and dialogs cannot be
// dragged away.
DragDismissDirection SheetKind::dragDismiss() const {
  switch (kind) {
  case PresentationKind::dialog:
    return DragDismissDirection::none;
  case PresentationKind::sideSheet:
    return DragDismissDirection::sideways;
  case PresentationKind::bottomSheet:
  case PresentationKind::floatingSheet:
    return DragDismissDirection::down;
  }
  return DragDismissDirection::none;
}

// Example: mobileBottomSheetAndDesktopDialog gives a dialog for a width above the breakpoint, and
// a bottom sheet for a width at or below it. A width exactly equal to the breakpoint counts as
// narrow.
SheetKind sheetKindForWidth(ModalType type, double windowWidth) {
  // NaN compares false, so a width that is not a number takes the narrow form.
  const bool wide = windowWidth > kDesktopModalBreakpoint;
  switch (type) {
  case ModalType::dialog:
  case ModalType::centeredDialog:
    return {PresentationKind::dialog};
  case ModalType::bottomSheet:
    return {PresentationKind::bottomSheet};
  case ModalType::sideSheet:
    return {PresentationKind::sideSheet};
  case ModalType::floatingSheetBottomLeft:
    return {PresentationKind::floatingSheet, FloatingBottomSheetPosition::bottomLeftDialog};
  case ModalType::floatingSheetBottomRight:
    return {PresentationKind::floatingSheet, FloatingBottomSheetPosition::bottomRightDialog};
  case ModalType::mobileBottomSheetAndDesktopDialog:
    return wide ? SheetKind{PresentationKind::dialog} : SheetKind{PresentationKind::bottomSheet};
  case ModalType::mobileBottomSheetAndDesktopFloatingSheet:
    return wide ? SheetKind{PresentationKind::floatingSheet,
                            FloatingBottomSheetPosition::bottomRightDialog}
                : SheetKind{PresentationKind::bottomSheet};
  }
  return {PresentationKind::dialog};
}

double windowWidthOf(const QWidget *context) {
  if (context == nullptr) {
    // Without a context the width is NaN, which sheetKindForWidth treats as narrow.
    return std::numeric_limits<double>::quiet_NaN();
  }
  return context->window()->width();
}

SheetKind toSheetKind(ModalType type, const QWidget *context) {
  return sheetKindForWidth(type, windowWidthOf(context));
}

} // namespace zorpa_modals
