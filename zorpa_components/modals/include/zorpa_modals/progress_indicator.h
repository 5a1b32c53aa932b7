#pragma once

#include "runtime/clock.h"

#include <QWidget>

namespace zorpa_modals {

// A spinning arc that shows that something is loading; it turns once a second on the
// injectable clock.
class ProgressIndicator : public QWidget {
  Q_OBJECT
public:
  explicit ProgressIndicator(int size = 24, QWidget *parent = nullptr);
  ~ProgressIndicator() override;
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  int size_;
  runtime::TimerHandle frames_;
};

} // namespace zorpa_modals
