/*
 * Draws a ring of spokes in the theme's foreground colour whose brightest spoke moves one position
 * each timer step, and offers a helper that centres such an indicator in a box. The repeating
 * timer runs only while the widget is shown: showEvent starts it and hideEvent cancels it, so a
 * hidden indicator schedules no repaints. Each tick advances phase_ and asks for a repaint, and
 * paintEvent derives every spoke's opacity from its distance behind that phase.
 */
#include "frames/adaptive_progress_indicator.h"

#include "zorpa_components/kit_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

namespace lorvo_app {

AdaptiveProgressIndicator::AdaptiveProgressIndicator(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progressIndicator"));
  setFixedSize(kSize, kSize);
}

void AdaptiveProgressIndicator::showEvent(QShowEvent *) {
  // The check keeps a second show event from starting a second timer; phase_ wraps back to 0 after
  // kSpokes - 1.
  if (!timer_.isActive()) {
    timer_ = runtime::Clock::current().repeating(kStep, this, [this] {
      phase_ = (phase_ + 1) % kSpokes;
      update();
    });
  }
}

void AdaptiveProgressIndicator::hideEvent(QHideEvent *) {
  timer_.cancel();
}

void AdaptiveProgressIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor base = zorpa_components::ComponentsContextExtension::designKitTheme(this).foreground;
  painter.translate(width() / 2.0, height() / 2.0);
  const double outer = kSize / 2.0;
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the phase is the brightest; the ones behind it fade out.
    const int behind = (phase_ - i + kSpokes) % kSpokes;
    QColor color = base;
    // Opacity falls linearly with distance behind the phase: 0 behind gives 1.0, and kSpokes - 1
    // behind gives 1.0 - 0.75 = 0.25.
    color.setAlphaF(1.0 - 0.75 * behind / double(kSpokes - 1));
    QPen pen(color, kSize / 10.0, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Subtracting a quarter turn puts spoke 0 straight up, as Qt's y axis points down; each spoke
    // runs from half to nine tenths of the radius.
    const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
    painter.drawLine(QPointF(outer * 0.5 * qCos(angle), outer * 0.5 * qSin(angle)),
                     QPointF(outer * 0.9 * qCos(angle), outer * 0.9 * qSin(angle)));
  }
}

QWidget *centeredProgressIndicator(QWidget *parent) {
  auto *box = new QWidget(parent);
  box->setObjectName(QStringLiteral("centeredProgressIndicator"));
  auto *layout = new QHBoxLayout(box);
  // The indicator is made without a parent; adding it to the box's layout makes the box its
  // parent.
  layout->addWidget(new AdaptiveProgressIndicator, 0, Qt::AlignCenter);
  return box;
}

} // namespace lorvo_app
