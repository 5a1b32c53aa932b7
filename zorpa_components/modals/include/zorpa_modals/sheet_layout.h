#pragma once

#include "zorpa_modals/modal_type.h"
#include "zorpa_modals/sheet_transition.h"

#include <QRect>
#include <QSize>

#include <functional>

namespace zorpa_modals {

// Sizes of the presentations other than the floating sheet.
inline constexpr int kDialogMaxWidth = 524;
inline constexpr int kDialogMargin = 16;
inline constexpr double kBottomSheetMaxHeightFactor = 0.9;
inline constexpr int kSideSheetMaxWidth = 400;

// The height a sheet's content wants at a given width.
using HeightForWidth = std::function<int(int width)>;

// Where a modal of `kind` sits in an area of `area` size: a centred dialog at most 524 wide,
// a full-width bottom sheet at most 90 % of the area high, a full-height side sheet at the end
// side at most 400 wide, or the floating sheet of FloatingBottomSheetType.
QRect sheetGeometry(const SheetKind &kind, const QSize &area, const HeightForWidth &heightFor,
                    bool rightToLeft = false);

// The look of a modal of `kind` and `size` at animation value `t`: the dialog fades and grows
// from 0.9, the bottom sheet slides up, the side sheet slides in from the end side, the
// floating sheet as FloatingBottomSheetType says.
TransitionFrame sheetTransition(const SheetKind &kind, double t, bool closing, const QSizeF &size,
                                bool rightToLeft = false);

} // namespace zorpa_modals
