/*
 * Shows a child widget spun about its own centre. The constructor takes the child over and hides
 * it, so it is never drawn as a widget of its own. On the first show, a repeating clock timer
 * starts; on each tick it works out the angle from the steady time elapsed since that start and
 * asks for a repaint. paintEvent then draws the child through a painter rotated by that angle.
 */
#include "screens/recording_controls/rotation_widget_container.h"

#include <QPainter>

#include <chrono>

namespace lorvo_app {

RotationWidgetContainer::RotationWidgetContainer(QWidget *child, QWidget *parent)
    : QWidget(parent), child_(child) {
  // The child is painted by this view, rotated; it is kept hidden as a widget of its own.
  child_->setParent(this);
  child_->hide();
  // The view takes exactly the child's preferred size and cannot be resized by a layout.
  setFixedSize(child_->sizeHint());
}

QSize RotationWidgetContainer::sizeHint() const {
  return child_->sizeHint();
}

void RotationWidgetContainer::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A second show while the timer still runs keeps the old start time, so the turn goes on where
  // it was instead of restarting.
  if (frames_.isActive()) {
    return;
  }
  auto &clock = runtime::Clock::current();
  startedAt_ = clock.steadyNow();
  frames_ = clock.repeating(kFrameInterval, this, [this] {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        runtime::Clock::current().steadyNow() - startedAt_);
    // The elapsed time wraps every kTurn. For example, with a turn of 2000 ms, 2500 ms elapsed
    // becomes 500 ms and gives 500 * 360 / 2000 = 90 degrees.
    angle_ = double(elapsed.count() % kTurn.count()) * 360.0 / double(kTurn.count());
    update();
  });
}

void RotationWidgetContainer::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QPointF centre = QRectF(rect()).center();
  // Moving to the centre, rotating, then moving back spins the drawing about the middle of the
  // view rather than its top left corner.
  painter.translate(centre);
  painter.rotate(angle_);
  painter.translate(-centre);
  // The hidden child is resized to the view before each render, so it fills the whole painted
  // area.
  child_->resize(size());
  child_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace lorvo_app
