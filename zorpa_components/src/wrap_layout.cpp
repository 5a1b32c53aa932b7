/*
 * Lays items out left to right and starts a new line when the next item would pass the right edge,
 * centering each item vertically in its line. One arrange pass measures the height for
 * heightForWidth and, with place set, positions the items in setGeometry. Empty items take no
 * space.
 */
#include "zorpa_components/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace zorpa_components {

WrapLayout::WrapLayout(int spacing, QWidget *parent) : QLayout(parent), spacing_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
  // The layout owns its items, so each one is taken and deleted here.
  while (QLayoutItem *item = takeAt(0)) {
    delete item;
  }
}

void WrapLayout::addItem(QLayoutItem *item) {
  items_.append(item);
}

int WrapLayout::count() const {
  return static_cast<int>(items_.size());
}

QLayoutItem *WrapLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrapLayout::spacing() const {
  return spacing_;
}

int WrapLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const {
  // Preferred: everything on one line.
  const QMargins margins = contentsMargins();
  int width = 0;
  int height = 0;
  for (const QLayoutItem *item : items_) {
    if (item->isEmpty()) {
      continue;
    }
    const QSize hint = item->sizeHint();
    width += (width > 0 ? spacing_ : 0) + hint.width();
    height = std::max(height, hint.height());
  }
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrapLayout::minimumSize() const {
  // At least as wide as the widest item's own minimum, one item per line.
  const QMargins margins = contentsMargins();
  QSize least;
  for (const QLayoutItem *item : items_) {
    if (!item->isEmpty()) {
      least = least.expandedTo(item->minimumSize());
    }
  }
  return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const QMargins margins = contentsMargins();
  struct Placed {
    QLayoutItem *item;
    QSize size;
  };
  std::vector<Placed> line;
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  auto finishLine = [&] {
    int left = area.x();
    for (const Placed &placed : line) {
      if (place) {
        const int top = area.y() + y + (lineHeight - placed.size.height()) / 2;
        placed.item->setGeometry(QRect(QPoint(left, top), placed.size));
      }
      left += placed.size.width() + spacing_;
    }
    line.clear();
  };
  for (QLayoutItem *item : items_) {
    if (item->isEmpty()) {
      continue;
    }
    // The size is the hint kept between minimum and maximum, then cut to the area width so no item
    // needs more than one line. A height-for-width item gets the height for that width.
    QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
    size.setWidth(std::min(size.width(), std::max(area.width(), 0)));
    if (item->hasHeightForWidth()) {
      size.setHeight(item->heightForWidth(size.width()));
    }
    // A line wraps only when it already holds an item, so a full-width item starts its own line
    // instead of leaving an empty one. With an area 100 wide, spacing 8 and widths 40, 40, 30: x
    // becomes 40, then 88, and 88 + 8 + 30 = 126 > 100 starts a new line.
    if (!line.empty() && x + spacing_ + size.width() > area.width()) {
      finishLine();
      y += lineHeight + spacing_;
      x = 0;
      lineHeight = 0;
    }
    x += (line.empty() ? 0 : spacing_) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.push_back({item, size});
  }
  finishLine();
  // The result is all line heights with spacing between lines, plus the vertical margins. When
  // measuring, only the width of rect matters.
  return y + lineHeight + margins.top() + margins.bottom();
}

} // namespace zorpa_components
