#pragma once

#include "zorpa_modals/modal.h"

#include <QString>

namespace zorpa_modals {

// A one-line text entry: a field labelled `fieldLabel` that takes the focus when the modal opens,
// cancel (2) and OK (3). Enter in the field or OK completes with the field's text (which may be
// empty); cancel or any close without an answer completes with nothing.
//
//   const GetTextModal modal{"API-URL eingeben", QString(), ModalType::dialog, "API-URL"};
//   std::optional<QString> url = co_await modal.open(this);
struct GetTextModal {
  QString title;
  QString initialText;
  ModalType modalType = ModalType::dialog;
  // What the field asks for; the kit's neutral word when the caller names nothing.
  QString fieldLabel = QStringLiteral("Text");

  // A fresh modal: its text, field state and error line live as long as its page.
  Modal buildModal() const;
  QCoro::Task<std::optional<QString>> open(QWidget *context) const;
};

} // namespace zorpa_modals
