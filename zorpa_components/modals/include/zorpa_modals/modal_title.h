#pragma once

#include <QLabel>
#include <QString>

namespace zorpa_modals {

// The title of a modal: 22 points, bold, padded 16 on all sides.
class ModalTitle : public QLabel {
  Q_OBJECT
public:
  static constexpr int kPixelSize = 22;
  static constexpr int kPadding = 16;
  explicit ModalTitle(const QString &title, QWidget *parent = nullptr);
};

} // namespace zorpa_modals
