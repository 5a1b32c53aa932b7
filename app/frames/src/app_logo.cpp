/*
 * Shows the bundle's logo clipped to a circle of the given radius, with the image loaded once, at
 * the widget's pixel size, when the widget is built.
 */
#include "frames/app_logo.h"

#include "lorvo_components/lorvo_asset.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lorvo_app {

AppLogo::AppLogo(double radius, QWidget *parent) : QWidget(parent), radius_(radius) {
  // The side is the diameter rounded to whole pixels, for example radius 15.25 gives 30.5, which
  // rounds to 31.
  const int side = static_cast<int>(std::lround(2 * radius));
  setFixedSize(side, side);
  setObjectName(QStringLiteral("appLogo"));
  image_ = lorvo_components::LorvoAsset::logo().toAssetImage().load(QSize(side, side));
}

void AppLogo::paintEvent(QPaintEvent *) {
  // A failed load leaves a null image, and then nothing is painted.
  if (image_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  painter.setClipPath(circle);
  painter.drawImage(rect(), image_);
}

} // namespace lorvo_app
