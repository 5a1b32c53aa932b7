/*
 * Builds a SimpleTappable with the options every modal button shares. The tooltip sits below the
 * child, there are 16 pixels of padding on each side, the corners are rounded at 8 and the button
 * scales when pressed. The caller's tooltip text and tap callback are moved into those options.
 */
#include "zorpa_modals/modal_tappable.h"

namespace zorpa_modals {

namespace {
zorpa_components::TappableOptions modalTappableOptions(QString tooltip,
                                                       std::function<void()> onTap) {
  zorpa_components::TappableOptions options;
  options.tooltipText = std::move(tooltip);
  options.tooltipAnchor = zorpa_components::Anchor::bottomCenter;
  options.childAnchor = zorpa_components::Anchor::topCenter;
  options.padding = QMargins(16, 16, 16, 16);
  options.cornerRadius = zorpa_components::CornerRadii::all(8);
  options.pressScale = true;
  options.onTap = std::move(onTap);
  return options;
}
} // namespace

// Only the options are fixed here; the icon and parent go to SimpleTappable as given.
ModalTappable::ModalTappable(QString tooltip, std::function<void()> onTap, QWidget *icon,
                             QWidget *parent)
    : SimpleTappable(modalTappableOptions(std::move(tooltip), std::move(onTap)), icon, parent) {}

} // namespace zorpa_modals
