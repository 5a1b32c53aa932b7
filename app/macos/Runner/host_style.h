#pragma once

#include <QProxyStyle>

// The application's style: the desktop's own, except for the menu bar's overflow-button icon,
// which it reads from Qt's PNG files with the built-in PNG reader. Asked for a file image, Qt's
// standard icons first ask every image plug-in (GIF, ICO, JPEG, SVG...) whether it reads the
// file, which loads them all and libjpeg; the menu bar asks for this icon when it is made, so
// every start paid for that before its first frame. The icon is the same.
class HostStyle : public QProxyStyle {
public:
  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                     const QWidget *widget = nullptr) const override;
};
