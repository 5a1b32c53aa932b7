#pragma once

#include "runtime/clock.h"

#include <QWidget>

namespace lorvo_app {

// The desktop's activity indicator: twelve spokes, the brightest turning one step every
// 1/12 s while shown (on the injectable clock), in the theme's foreground colour.
class AdaptiveProgressIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSize = 20;
  static constexpr int kSpokes = 12;
  static constexpr runtime::Clock::Duration kStep{83};

  explicit AdaptiveProgressIndicator(QWidget *parent = nullptr);

  int phase() const { return phase_; }
  bool isSpinning() const { return timer_.isActive(); }
  QSize sizeHint() const override { return {kSize, kSize}; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  int phase_ = 0;
  runtime::TimerHandle timer_;
};

// An AdaptiveProgressIndicator centred in the space it is given.
QWidget *centeredProgressIndicator(QWidget *parent = nullptr);

} // namespace lorvo_app
