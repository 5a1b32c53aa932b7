#pragma once

#include "zorpa_modals/info_modal.h"

#include <QString>

namespace zorpa_modals {

// What kind of action is confirmed; the first gives a primary confirm button, later ones a
// destructive one.
enum class ConfirmActionType { normal, destructive };

struct ConfirmAction {
  ConfirmActionType type = ConfirmActionType::normal;
  char32_t icon = 0;
  QString label;

  // The delete action: destructive, the delete-outline icon, the kit text for delete.
  static ConfirmAction deleteAction(const QWidget *context);
};

// A yes-or-no question.
//
//   const ConfirmModal modal{message, ConfirmAction::deleteAction(this)};
//   bool confirmed = co_await modal.open(this);
struct ConfirmModal {
  QString message;
  ConfirmAction action;
  ModalType modalType = ModalType::dialog;

  // The info modal that `open` shows: the kit text for confirm action as title, the message,
  // cancel (3) closing with false and the action's button (2) closing with true.
  InfoModal buildInfoModal(const QWidget *context) const;

  // True when the user confirmed; false for cancel and for any close without an answer.
  QCoro::Task<bool> open(QWidget *context) const;
};

} // namespace zorpa_modals
