/*
 * Paints the material behind the shell's content in the brightness taken from the settings. The
 * tint is partly see-through when the window can be translucent. The brightness is fixed at
 * construction and on each `setSettings`, which repaints; the child sits in a margin-free column.
 */
#include "shells/platform_translucent_container.h"

#include "shells/shell_look.h"

#include <QPainter>
#include <QVBoxLayout>

namespace lorvo_app {

using zorpa_components::Brightness;

PlatformTranslucentContainer::PlatformTranslucentContainer(const lorvo_db::AppSettings &settings,
                                                           bool windowCanBeTranslucent,
                                                           QWidget *parent)
    : QWidget(parent), brightness_(effectiveBrightness(settings)),
      windowCanBeTranslucent_(windowCanBeTranslucent) {
  setObjectName(QStringLiteral("platformTranslucentContainer"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
}

void PlatformTranslucentContainer::setSettings(const lorvo_db::AppSettings &settings) {
  brightness_ = effectiveBrightness(settings);
  update();
}

void PlatformTranslucentContainer::setChild(QWidget *child) {
  child_ = child;
  child_->setParent(this);
  layout()->addWidget(child_);
  child_->show();
}

QColor PlatformTranslucentContainer::materialColor(Brightness brightness, bool translucent) {
  // The popover material's tints; the desktop shows through a little where it can.
  QColor tint = brightness == Brightness::dark ? zorpa_components::colors::argb(0xFF282828)
                                               : zorpa_components::colors::argb(0xFFF2F2F2);
  if (translucent) {
    // The alpha is 0xE0 of 0xFF, so the fill stays mostly opaque.
    tint.setAlpha(0xE0);
  }
  return tint;
}

void PlatformTranslucentContainer::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // Source mode writes the alpha as given instead of blending it over what was there, so the
  // see-through tint reaches the window.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), materialColor(brightness_, windowCanBeTranslucent_));
}

} // namespace lorvo_app
