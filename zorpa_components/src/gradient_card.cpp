/*
 * Draws a card that wraps one child in a diagonal gradient fill and a rounded border, both tinted
 * from the colour scheme of the nearest material theme. Hover and press state are set from outside
 * and change only the drawn style. Each paint recomputes the style from the current theme, so a
 * theme change shows on the next repaint.
 */
#include "zorpa_components/gradient_card.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/tappable.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zorpa_components {

ZorpaGradientCard::ZorpaGradientCard(QWidget *child, QMargins innerPadding, double radius,
                                     Strengths strengths, QWidget *parent)
    : QWidget(parent), radius_(radius), strengths_(strengths) {
  setObjectName(QStringLiteral("gradientCard"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(innerPadding);
  if (child != nullptr) {
    layout->addWidget(child);
  }
}

void ZorpaGradientCard::setHovered(bool hovered) {
  hovered_ = hovered;
  update();
}

void ZorpaGradientCard::setPressed(bool pressed) {
  pressed_ = pressed;
  update();
}

GradientCardStyle ZorpaGradientCard::styleFor(const ColorScheme &scheme, const Strengths &strengths,
                                              bool hovered, bool pressed) {
  // Falls back to primary when the scheme has no container colour.
  const QColor container = scheme.primaryContainer.value_or(scheme.primary);
  double gradientFactor = 1.0;
  double borderFactor = 1.0;
  double borderWidth = 1.0;
  if (pressed) {
    gradientFactor = 1.5;
    borderFactor = 3.0;
    borderWidth = 2.0;
  } else if (hovered) {
    gradientFactor = 1.3;
    borderFactor = 2.0;
    borderWidth = 1.5;
  }
  return {colors::withOpacity(container, strengths.gradientStart * gradientFactor),
          colors::withOpacity(container, strengths.gradientEnd * gradientFactor),
          colors::withOpacity(scheme.primary, strengths.border * borderFactor), borderWidth};
}

GradientCardStyle ZorpaGradientCard::currentStyle() const {
  return styleFor(ComponentsContextExtension::materialTheme(this).colorScheme, strengths_, hovered_,
                  pressed_);
}

void ZorpaGradientCard::paintEvent(QPaintEvent *) {
  const GradientCardStyle style = currentStyle();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  // The gradient runs corner to corner across the whole widget and ignores the inner padding.
  QLinearGradient gradient(area.topLeft(), area.bottomRight());
  gradient.setColorAt(0, style.gradientStart);
  gradient.setColorAt(1, style.gradientEnd);
  QPainterPath path;
  path.addRoundedRect(area, radius_, radius_);
  painter.fillPath(path, gradient);
  // The border is drawn after the fill so that it lies on top, with the same radius on every
  // corner.
  paintRoundedBox(painter, area, CornerRadii::all(radius_), std::nullopt,
                  BorderSide{style.border, style.borderWidth});
}

} // namespace zorpa_components
