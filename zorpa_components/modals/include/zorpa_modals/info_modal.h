#pragma once

#include "zorpa_modals/modal.h"
#include "zorpa_modals/modal_actions_bar.h"

#include <QLabel>
#include <QString>
#include <QWidget>

namespace zorpa_modals {

// A message at 16 points, a gap of 16 and, when given, an actions bar, in a column aligned to
// the start.
class InfoModalBody : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMessagePixelSize = 16;
  static constexpr int kGap = 16;

  explicit InfoModalBody(const QString &message, CancelConfirmModalActionsBar *actions = nullptr,
                         QWidget *parent = nullptr);
  QLabel *messageLabel() const { return message_; }
  CancelConfirmModalActionsBar *actions() const { return actions_; }

private:
  QLabel *message_;
  CancelConfirmModalActionsBar *actions_;
};

// A modal that shows any content under a title.
//
//   InfoModal info{"Server", [](QWidget *context) { return new ServerChoice(context); },
//                  ModalType::mobileBottomSheetAndDesktopDialog};
//   std::optional<Server> chosen = co_await info.open<Server>(this);
struct InfoModal {
  static constexpr int kPadding = 16;

  QString title;
  ViewBuilder body;
  ModalType modalType = ModalType::mobileBottomSheetAndDesktopDialog;

  // The modal: the body padded 16 on every side, in a simple body with the title.
  Modal buildModal() const;

  // Completes with the value the modal is closed with, or nothing.
  template <typename T> QCoro::Task<std::optional<T>> open(QWidget *context) const {
    return buildModal().show<T>(context);
  }
};

} // namespace zorpa_modals
