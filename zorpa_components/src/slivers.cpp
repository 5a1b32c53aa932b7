/*
 * Stacks "slivers" vertically in a scroll area that only scrolls vertically, with helpers that
 * centre a sliver under a maximum width, wrap children in a full-width column and add fixed gaps.
 * LazyItemList builds its entries on demand. When it is shown, it looks up its nearest ancestor
 * QScrollArea. Then, on each scroll-bar value change or viewport resize, it builds more entries
 * until their estimated height reaches one viewport past the visible bottom. Entries follow item
 * order, or run from the last item down when reverse is set, and reset throws away all built
 * entries and starts over.
 */
#include "zorpa_components/slivers.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <limits>

namespace zorpa_components {

namespace {
// stretch maps to an empty alignment, which lets the layout give the child the full width; the
// final return covers values outside the enum.
Qt::Alignment toAlignment(CrossAxisAlignment alignment) {
  switch (alignment) {
  case CrossAxisAlignment::start:
    return Qt::AlignLeft;
  case CrossAxisAlignment::center:
    return Qt::AlignHCenter;
  case CrossAxisAlignment::end:
    return Qt::AlignRight;
  case CrossAxisAlignment::stretch:
    return {};
  }
  return {};
}

// A column that spans the whole width and places its children across by the alignment.
QWidget *fullWidthColumn(const std::vector<QWidget *> &children, CrossAxisAlignment alignment) {
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QWidget *child : children) {
    layout->addWidget(child, 0, toAlignment(alignment));
  }
  // The column expands horizontally, so it fills the width even when its children are narrower.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return column;
}
} // namespace

SliverScrollView::SliverScrollView(std::vector<QWidget *> slivers, QWidget *parent)
    : QScrollArea(parent) {
  setObjectName(QStringLiteral("sliverScrollView"));
  setFrameShape(QFrame::NoFrame);
  // With horizontal scrolling off, widgetResizable makes content_ follow the viewport width.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // The trailing stretch keeps slivers packed at the top when they are shorter than the viewport,
  // and addSliver always inserts above it.
  column_->addStretch(1);
  setWidget(content_);
  // setWidget turns background filling on; the page below shows through instead.
  content_->setAutoFillBackground(false);
  for (QWidget *sliver : slivers) {
    addSliver(sliver);
  }
}

void SliverScrollView::addSliver(QWidget *sliver) {
  // count() - 1 is the index of the stretch. For example, with two slivers and the stretch the
  // count is 3, so a new sliver goes in at index 2, below the earlier slivers.
  column_->insertWidget(column_->count() - 1, sliver);
}

LimitedSliverPadded::LimitedSliverPadded(QWidget *sliver, int maxWidth, QMargins padding,
                                         QWidget *parent)
    : LimitedContainerPadded(sliver, maxWidth, std::nullopt, Qt::AlignTop | Qt::AlignHCenter,
                             padding, parent) {}

SliverChild::SliverChild(QWidget *child, CrossAxisAlignment alignment, QMargins padding,
                         int maxWidth, QWidget *parent)
    : LimitedContainerPadded(fullWidthColumn({child}, alignment), maxWidth, std::nullopt,
                             Qt::AlignTop | Qt::AlignHCenter, padding, parent) {}

SliverColumn::SliverColumn(std::vector<QWidget *> children, CrossAxisAlignment alignment,
                           int maxWidth, QWidget *parent)
    : SliverChild(fullWidthColumn(children, alignment), CrossAxisAlignment::stretch,
                  QMargins(kContentSidePadding, 0, kContentSidePadding, 0), maxWidth, parent) {}

SliverGap::SliverGap(int size, QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new Gap(size));
}

LazyItemList::LazyItemList(int count, EntryBuilder builder, std::optional<int> bottomSpacing,
                           bool reverse, QWidget *parent)
    : QWidget(parent), count_(count), builder_(std::move(builder)), bottomSpacing_(bottomSpacing),
      reverse_(reverse) {
  setObjectName(QStringLiteral("lazyItemList"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

int LazyItemList::itemIndexForEntry(int entry, int count, bool reverse) {
  // Maps a build position to an item index. For example, with count 5 and reverse set, entry 0
  // becomes item 4 and entry 4 becomes item 0.
  return reverse ? count - 1 - entry : entry;
}

QWidget *LazyItemList::entryWidget(int entry) const {
  // Returns null for an entry not built yet, even when it is below count_.
  if (entry < 0 || entry >= builtCount()) {
    return nullptr;
  }
  return entries_[static_cast<std::size_t>(entry)];
}

void LazyItemList::reset(int count, EntryBuilder builder) {
  // removeWidget and hide take each entry out of view at once, while deleteLater waits until
  // control returns to the event loop before deleting it.
  for (QWidget *entry : entries_) {
    column_->removeWidget(entry);
    entry->hide();
    entry->deleteLater();
  }
  entries_.clear();
  builtHeight_ = 0;
  count_ = count;
  builder_ = std::move(builder);
  // fill rebuilds at once, up to the current cover target.
  fill();
}

void LazyItemList::ensureCovered(int height) {
  // Stops when every item is built or the height target is reached. builtHeight_ is a sum of
  // estimated heights, not of measured layout heights.
  while (builtCount() < count_ && builtHeight_ < height) {
    const int entry = builtCount();
    QWidget *view = builder_(this, itemIndexForEntry(entry, count_, reverse_));
    // A builder that returns null still gets an empty placeholder, so entry positions stay in step
    // with item indices.
    if (view == nullptr) {
      view = new QWidget;
    }
    QWidget *holder = view;
    // With bottomSpacing set, each view is wrapped in a holder whose bottom margin adds the gap.
    // entries_ stores the holder, not the view.
    if (bottomSpacing_) {
      holder = new QWidget;
      auto *layout = new QVBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, *bottomSpacing_);
      layout->setSpacing(0);
      layout->addWidget(view);
    }
    column_->addWidget(holder);
    entries_.push_back(holder);
    // Height-for-width uses the list's current width once it is known. Before the first layout the
    // width is 0, so the size hint is used instead.
    const int hint = holder->hasHeightForWidth() && width() > 0 ? holder->heightForWidth(width())
                                                                : holder->sizeHint().height();
    // An entry always counts for at least one pixel so that the loop ends.
    builtHeight_ += std::max(1, hint);
  }
}

void LazyItemList::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The ancestor search runs on show rather than in the constructor, and after the first success
  // it returns at once.
  attachToScrollArea();
  fill();
}

void LazyItemList::attachToScrollArea() {
  // Only the first scroll area found is kept, and later shows do not search again.
  if (scrollArea_ != nullptr) {
    return;
  }
  // The walk goes up through the parents, so the nearest enclosing QScrollArea is the one used.
  for (QWidget *widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
      scrollArea_ = area;
      // Both scrolling and viewport resizes call fill, so new entries are built as more of the
      // list comes into view.
      connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyItemList::fill);
      area->viewport()->installEventFilter(this);
      return;
    }
  }
}

void LazyItemList::fill() {
  if (scrollArea_ == nullptr) {
    // Nothing scrolls: every entry may be seen.
    ensureCovered(std::numeric_limits<int>::max());
    return;
  }
  QWidget *viewport = scrollArea_->viewport();
  // visibleBottom is the viewport's bottom edge in list coordinates. For example, a viewport 600
  // high with the list's top scrolled 200 above it gives 800, and the cover target becomes 1400.
  const int visibleBottom = mapFrom(viewport, QPoint(0, viewport->height())).y();
  // One more screen ahead, so that scrolling never reaches an unbuilt entry.
  ensureCovered(visibleBottom + viewport->height());
}

bool LazyItemList::eventFilter(QObject *watched, QEvent *event) {
  if (scrollArea_ != nullptr && watched == scrollArea_->viewport() &&
      event->type() == QEvent::Resize) {
    fill();
  }
  // Returns the base result, so the viewport still receives its resize events.
  return QWidget::eventFilter(watched, event);
}

} // namespace zorpa_components
