/*
 * A QLabel for a modal's title: bold at kPixelSize, word-wrapped, with kPadding on each side.
 */
#include "zorpa_modals/modal_title.h"

namespace zorpa_modals {

ModalTitle::ModalTitle(const QString &title, QWidget *parent) : QLabel(title, parent) {
  setObjectName(QStringLiteral("modalTitle"));
  QFont titleFont = font();
  titleFont.setPixelSize(kPixelSize);
  titleFont.setWeight(QFont::Bold);
  setFont(titleFont);
  setWordWrap(true);
  setContentsMargins(kPadding, kPadding, kPadding, kPadding);
}

} // namespace zorpa_modals
