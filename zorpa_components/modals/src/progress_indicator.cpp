/*
 * A fixed-size square spinner: a 270-degree arc in the theme's primary colour, whose rotation
 * comes from the runtime clock's steady time at each paint. While the widget is shown, a repeating
 * 16 ms clock callback asks for a repaint. Hiding or destroying the widget cancels that callback,
 * and showing it again starts a new one.
 */
#include "zorpa_modals/progress_indicator.h"

#include "zorpa_components/kit_context.h"

#include <QPainter>

namespace zorpa_modals {

ProgressIndicator::ProgressIndicator(int size, QWidget *parent) : QWidget(parent), size_(size) {
  setObjectName(QStringLiteral("progressIndicator"));
  setFixedSize(size_, size_);
}

ProgressIndicator::~ProgressIndicator() {
  frames_.cancel();
}

void ProgressIndicator::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The old handle is cancelled before it is replaced, so repeated shows do not pile up repaint
  // callbacks.
  frames_.cancel();
  frames_ = runtime::Clock::current().repeating(std::chrono::milliseconds(16), this,
                                                    [this] { update(); });
}

void ProgressIndicator::hideEvent(QHideEvent *event) {
  frames_.cancel();
  QWidget::hideEvent(event);
}

void ProgressIndicator::paintEvent(QPaintEvent *) {
  using namespace std::chrono;
  const auto millis =
      duration_cast<milliseconds>(runtime::Clock::current().steadyNow().time_since_epoch())
          .count();
  // One full turn per second. Example: 250 ms into a second gives 250 * 360 / 1000 = 90 degrees.
  const int angle = static_cast<int>(millis % 1000) * 360 / 1000;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(zorpa_components::ComponentsContextExtension::designKitTheme(this).primary, 3);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // The 2-pixel inset keeps the 3-pixel round-capped pen inside the widget's rectangle.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  // Qt counts arcs in sixteenths of a degree, counter-clockwise.
  painter.drawArc(box, -angle * 16, 270 * 16);
}

} // namespace zorpa_modals
