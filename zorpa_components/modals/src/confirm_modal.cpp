/*
 * Shows a yes/no question as an InfoModal: the body holds the message above a cancel/confirm bar.
 * Confirm pops the route with true and cancel pops it with false, and open turns a dismissal that
 * carries no answer into false.
 */
#include "zorpa_modals/confirm_modal.h"

#include "zorpa_modals/modal_route.h"

#include "zorpa_components/button.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"

namespace zorpa_modals {

using zorpa_components::Button;
using zorpa_components::ButtonType;
using zorpa_components::ComponentsContextExtension::cl;

ConfirmAction ConfirmAction::deleteAction(const QWidget *context) {
  return {ConfirmActionType::destructive, zorpa_components::icons::deleteOutline,
          cl(context).deleteText()};
}

InfoModal ConfirmModal::buildInfoModal(const QWidget *context) const {
  InfoModal info;
  info.title = cl(context).confirmAction();
  info.modalType = modalType;
  info.body = [message = message, action = action](QWidget *bodyContext) -> QWidget * {
    ViewBuilder confirm = [action](QWidget *) -> QWidget * {
      const ButtonType type =
          action.type == ConfirmActionType::normal ? ButtonType::primary : ButtonType::destructive;
      auto *button = new Button(
          action.label, action.icon != 0 ? std::optional<char32_t>(action.icon) : std::nullopt,
          nullptr, type);
      button->setObjectName(QStringLiteral("confirmModalConfirmButton"));
      button->setOnTap([button] { ModalRouteView::popRoute(button, true); });
      return button;
    };
    auto *bar =
        new CancelConfirmModalActionsBar(bodyContext, confirm, false, [](QWidget *barContext) {
          ModalRouteView::popRoute(barContext, false);
        });
    return new InfoModalBody(message, bar);
  };
  return info;
}

QCoro::Task<bool> ConfirmModal::open(QWidget *context) const {
  // Built before the first suspension: the caller's modal object may be gone afterwards.
  QCoro::Task<std::optional<bool>> shown = buildInfoModal(context).open<bool>(context);
  const std::optional<bool> answer = co_await std::move(shown);
  // Closing through the close button, Escape or the barrier pops without a value, and that case
  // answers false.
  co_return answer.value_or(false);
}

} // namespace zorpa_modals
