#pragma once

#include "runtime/clock.h"

#include "zorpa_components/tappable.h"

#include <limits>

class QWidget;

namespace zorpa_modals {

// How a Modal is presented. Code maps the values by position, so the order is fixed.
enum class ModalType {
  dialog,
  bottomSheet,
  mobileBottomSheetAndDesktopDialog,
  mobileBottomSheetAndDesktopFloatingSheet,
  sideSheet,
  centeredDialog,
  floatingSheetBottomLeft,
  floatingSheetBottomRight,
};

// Windows wider than this get the desktop form of the adaptive modal types.
inline constexpr double kDesktopModalBreakpoint = 700;

enum class PresentationKind { dialog, bottomSheet, sideSheet, floatingSheet };
enum class FloatingBottomSheetPosition { bottomLeftDialog, bottomRightDialog };
enum class DragDismissDirection { none, down, sideways };

// One presentation with its timing and shape.
struct SheetKind {
  PresentationKind kind = PresentationKind::dialog;
  // Only meaningful for the floating sheet.
  FloatingBottomSheetPosition position = FloatingBottomSheetPosition::bottomRightDialog;

  runtime::Clock::Duration openDuration() const;
  runtime::Clock::Duration closeDuration() const;
  // The rounded corners; `rightToLeft` decides which side is the start side of a side sheet.
  zorpa_components::CornerRadii shape(bool rightToLeft = false) const;
  DragDismissDirection dragDismiss() const;

  bool operator==(const SheetKind &) const = default;
};

// The presentation of `type` in a window `windowWidth` wide. The two adaptive types give their
// desktop form only when the width is greater than 700; 700, less, or a width that is not a
// number (NaN) gives the bottom sheet.
SheetKind sheetKindForWidth(ModalType type, double windowWidth);

// The presentation of `type` for the window that `context` is in (no context: not a number).
SheetKind toSheetKind(ModalType type, const QWidget *context);

// The width of the window `context` is in, or NaN without a context.
double windowWidthOf(const QWidget *context);

} // namespace zorpa_modals
