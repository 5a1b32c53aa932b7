#pragma once

#include "runtime/clock.h"

#include <QWidget>

namespace lorvo_app {

// Turns its child once every 2 s, repeating, from the moment it is first shown until it is
// removed. The child is drawn rotated about its centre.
class RotationWidgetContainer : public QWidget {
  Q_OBJECT
public:
  static constexpr runtime::Clock::Duration kTurn{2000};
  static constexpr runtime::Clock::Duration kFrameInterval{16};

  explicit RotationWidgetContainer(QWidget *child, QWidget *parent = nullptr);

  // The angle shown now, in degrees (0 to 360).
  double angle() const { return angle_; }
  bool isTurning() const { return frames_.isActive(); }
  QSize sizeHint() const override;

protected:
  void showEvent(QShowEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  QWidget *child_;
  double angle_ = 0;
  runtime::Clock::SteadyTime startedAt_{};
  runtime::TimerHandle frames_;
};

} // namespace lorvo_app
