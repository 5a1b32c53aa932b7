// The host's style draws the menu bar's overflow button with the icon of the style it wraps.
#include "host_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>

namespace {

QImage imageOf(const QIcon &icon, QSize size) {
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(HostStyle, TheOverflowIconIsTheWrappedStylesInBothDirections) {
  HostStyle style;
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction);
    QMenuBar bar;
    bar.setLayoutDirection(direction);
    const QIcon ours =
        style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar);
    QApplication::setLayoutDirection(direction); // the wrapped style reads the application's
    const QIcon theirs =
        style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &bar);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.availableSizes(), theirs.availableSizes());
    for (const QSize size : theirs.availableSizes()) {
      EXPECT_EQ(imageOf(ours, size), imageOf(theirs, size)) << size.width() << "x" << size.height();
    }
  }
  // Other icons are the wrapped style's.
  EXPECT_EQ(imageOf(style.standardIcon(QStyle::SP_ArrowUp), QSize(16, 16)),
            imageOf(style.baseStyle()->standardIcon(QStyle::SP_ArrowUp), QSize(16, 16)));
}

} // namespace
