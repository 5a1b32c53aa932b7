/*
 * Provides a fixed-size spacer and two containers that cap a child's width. LimitedContainer uses
 * a box layout and maximum widths. LimitedContainerPadded lays out its child by hand: it reports
 * height-for-width sizes derived from the child. On every resize and layout request, place()
 * positions the child with padding and alignment, and the arithmetic lives in the pure
 * childGeometry.
 */
#include "zorpa_components/layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace zorpa_components {

Gap::Gap(int size, QWidget *parent) : QWidget(parent), size_(size) {
  // The spacer is square, so it gives the same spacing in rows and in columns.
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

LimitedContainer::LimitedContainer(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  // Both the child and the container are capped, so the container never grows wider than maxWidth.
  child->setMaximumWidth(maxWidth);
  setMaximumWidth(maxWidth);
}

LimitedContainerPadded::LimitedContainerPadded(QWidget *child, int maxWidth,
                                               std::optional<int> maxHeight,
                                               Qt::Alignment alignment, QMargins padding,
                                               QWidget *parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth), maxHeight_(maxHeight),
      alignment_(alignment), padding_(padding) {
  // No layout is installed; the child is reparented and then positioned only by place().
  child->setParent(this);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height-for-width lets a parent layout ask heightForWidth, which matters when the child's
  // height depends on its width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  child->show();
}

QRect LimitedContainerPadded::childGeometry(const QSize &available, const QSize &childHint,
                                            int maxWidth, std::optional<int> maxHeight,
                                            Qt::Alignment alignment, const QMargins &padding,
                                            bool fillHeight) {
  const int horizontal = padding.left() + padding.right();
  const int vertical = padding.top() + padding.bottom();
  // The box is the space left inside the padding, capped at maxWidth and never negative. For
  // example, a width of 500 with 16 + 16 padding and a maximum of 400 gives 400.
  const int boxWidth = std::max(0, std::min(maxWidth, available.width() - horizontal));
  // Either the full inner height or the child's own height is taken; maxHeight and the available
  // height then cap both choices.
  int boxHeight = fillHeight ? available.height() - vertical : childHint.height();
  if (maxHeight) {
    boxHeight = std::min(boxHeight, *maxHeight);
  }
  boxHeight = std::max(0, std::min(boxHeight, available.height() - vertical));
  const int outerWidth = boxWidth + horizontal;
  const int outerHeight = boxHeight + vertical;
  int x = 0;
  // Alignment places the padded box, and with no flag it sits at the left or top. For example,
  // with width 500, an outer width of 432 and centring, x is 34 and the child's x is 50.
  if (alignment & Qt::AlignHCenter) {
    x = (available.width() - outerWidth) / 2;
  } else if (alignment & Qt::AlignRight) {
    x = available.width() - outerWidth;
  }
  int y = 0;
  if (alignment & Qt::AlignVCenter) {
    y = (available.height() - outerHeight) / 2;
  } else if (alignment & Qt::AlignBottom) {
    y = available.height() - outerHeight;
  }
  return {x + padding.left(), y + padding.top(), boxWidth, boxHeight};
}

int LimitedContainerPadded::childHeightFor(int boxWidth) const {
  // Uses the child's height-for-width when it has one, and its size hint otherwise or when the
  // answer is negative. The result is raised to the child's minimum height and then capped by
  // maxHeight.
  int height =
      child_->hasHeightForWidth() ? child_->heightForWidth(boxWidth) : child_->sizeHint().height();
  if (height < 0) {
    height = child_->sizeHint().height();
  }
  height = std::max(height, child_->minimumSizeHint().height());
  return maxHeight_ ? std::min(height, *maxHeight_) : height;
}

QSize LimitedContainerPadded::sizeHint() const {
  const QSize hint = child_->sizeHint();
  const int width = std::min(hint.width(), maxWidth_) + padding_.left() + padding_.right();
  // The preferred width is the child's own width up to maxWidth, plus the padding.
  const int boxWidth = std::min(hint.width(), maxWidth_);
  return {width, childHeightFor(boxWidth) + padding_.top() + padding_.bottom()};
}

QSize LimitedContainerPadded::minimumSizeHint() const {
  // The minimum width is only the padding, so the child's box may shrink to nothing. The height is
  // measured at the widest box.
  return {padding_.left() + padding_.right(),
          childHeightFor(maxWidth_) + padding_.top() + padding_.bottom()};
}

int LimitedContainerPadded::heightForWidth(int width) const {
  // Same box width as in place(), so the reported height matches the height the child will get.
  const int boxWidth = std::max(0, std::min(maxWidth_, width - padding_.left() - padding_.right()));
  return childHeightFor(boxWidth) + padding_.top() + padding_.bottom();
}

void LimitedContainerPadded::place() {
  const int boxWidth =
      std::max(0, std::min(maxWidth_, width() - padding_.left() - padding_.right()));
  const QSize hint(boxWidth, childHeightFor(boxWidth));
  // A child that wants to grow fills the height; others keep their own.
  const bool fill = child_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
  child_->setGeometry(
      childGeometry(size(), hint, maxWidth_, maxHeight_, alignment_, padding_, fill));
}

void LimitedContainerPadded::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

bool LimitedContainerPadded::event(QEvent *event) {
  // On a layout request the container tells its parent its hint may have changed and places the
  // child again. The event still goes on to QWidget.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return QWidget::event(event);
}

} // namespace zorpa_components
