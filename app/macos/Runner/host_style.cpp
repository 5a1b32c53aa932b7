/*
 * Gives the application style its own icon for the menu bar's overflow button, built from Qt's
 * bundled PNG images and read with the PNG reader alone; every other standard icon comes from the
 * proxied desktop style.
 */
#include "host_style.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

namespace {

QPixmap readPng(const QString &path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false); // only the reader of the named format
  return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon HostStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                              const QWidget *widget) const {
  // Every icon but the horizontal toolbar-extension one comes from the desktop style unchanged.
  if (standardIcon != SP_ToolBarHorizontalExtensionButton) {
    return QProxyStyle::standardIcon(standardIcon, option, widget);
  }
  const bool rightToLeft =
      widget != nullptr ? widget->isRightToLeft() : QGuiApplication::isRightToLeft();
  const QString stem =
      rightToLeft ? QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-rtl-")
                  : QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-");
  QIcon icon;
  // A size whose file cannot be read is skipped, so the icon holds only the sizes read, and is
  // empty when none could be.
  for (const char *size : {"8", "16", "32"}) {
    const QPixmap pixmap = readPng(stem + QLatin1String(size) + QStringLiteral(".png"));
    if (!pixmap.isNull()) {
      icon.addPixmap(pixmap);
    }
  }
  return icon;
}
