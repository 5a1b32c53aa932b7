/*
 * Builds an info modal: a word-wrapped message, a fixed gap and an optional actions bar, stacked
 * in one column. buildModal wraps the body builder's view in a padded box and passes it, with the
 * title, to ModalBody::simple.
 */
#include "zorpa_modals/info_modal.h"

#include "zorpa_components/layout.h"

#include <QVBoxLayout>

namespace zorpa_modals {

InfoModalBody::InfoModalBody(const QString &message, CancelConfirmModalActionsBar *actions,
                             QWidget *parent)
    : QWidget(parent), message_(new QLabel(message)), actions_(actions) {
  setObjectName(QStringLiteral("infoModalBody"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  message_->setObjectName(QStringLiteral("infoModalMessage"));
  message_->setWordWrap(true);
  QFont messageFont = message_->font();
  messageFont.setPixelSize(kMessagePixelSize);
  message_->setFont(messageFont);
  column->addWidget(message_);
  // The gap is aligned left, so it only adds vertical space and does not stretch across the row.
  column->addWidget(new zorpa_components::Gap(kGap), 0, Qt::AlignLeft);
  if (actions_ != nullptr) {
    column->addWidget(actions_);
  }
}

Modal InfoModal::buildModal() const {
  ViewBuilder padded = [body = body](QWidget *context) -> QWidget * {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("infoModalContent"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // A missing body builder, or one that returns null, still gives a padded empty box, so the
    // modal has content.
    if (QWidget *view = body ? body(context) : nullptr) {
      layout->addWidget(view);
    }
    return box;
  };
  return Modal(ModalBody::simple(std::move(padded), title), modalType);
}

} // namespace zorpa_modals
