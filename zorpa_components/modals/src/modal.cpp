/*
 * Pairs a ModalBody with a function that picks the modal's type from the context that opens it.
 * showRoute checks that a kit navigator and a title exist, then shows the body in a new ModalSheet
 * and returns that sheet's result task.
 */
#include "zorpa_modals/modal.h"

#include "zorpa_modals/modal_sheet.h"

#include <stdexcept>

namespace zorpa_modals {

Modal::Modal(ModalBody body, ModalType type)
    : body(std::move(body)), modalType([type](QWidget *) { return type; }) {}

Modal::Modal(ModalBody body, TypeFunction type)
    : body(std::move(body)), modalType(std::move(type)) {}

QCoro::Task<std::any> Modal::showRoute(QWidget *context) const {
  zorpa_components::Navigator *navigator = ModalRouteView::rootNavigatorOf(context);
  if (navigator == nullptr) {
    throw std::logic_error("No kit navigator above the view that opens a modal");
  }
  if (!body.hasTitle()) {
    throw std::invalid_argument("A modal body needs a title or a title builder");
  }
  auto *sheet = new ModalSheet(*navigator, modalType);
  // If filling the body throws, the sheet is deleted before it is shown, so a failed open leaves
  // no sheet behind.
  try {
    sheet->setBody(body);
  } catch (...) {
    delete sheet;
    throw;
  }
  return sheet->show();
}

} // namespace zorpa_modals
