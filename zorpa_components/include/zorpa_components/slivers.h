#pragma once

#include "zorpa_components/layout.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace zorpa_components {

// A vertically scrolling column of sections ("slivers"), the body of most pages.
class SliverScrollView : public QScrollArea {
  Q_OBJECT
public:
  explicit SliverScrollView(std::vector<QWidget *> slivers = {}, QWidget *parent = nullptr);
  void addSliver(QWidget *sliver);
  QWidget *content() const { return content_; }

private:
  QWidget *content_;
  QVBoxLayout *column_;
};

// A section at most 800 wide, centred, with 16 of space left and right.
class LimitedSliverPadded : public LimitedContainerPadded {
  Q_OBJECT
public:
  explicit LimitedSliverPadded(QWidget *sliver, int maxWidth = kMaxContentWidth,
                               QMargins padding = QMargins(kContentSidePadding, 0,
                                                           kContentSidePadding, 0),
                               QWidget *parent = nullptr);
};

// How children of a column sit across it.
enum class CrossAxisAlignment { start, center, end, stretch };

// A section holding one child in a full-width column (top centre, 16 left and right, at most
// 800 wide), placed across by `alignment`.
class SliverChild : public LimitedContainerPadded {
  Q_OBJECT
public:
  explicit SliverChild(QWidget *child, CrossAxisAlignment alignment = CrossAxisAlignment::center,
                       QMargins padding = QMargins(kContentSidePadding, 0, kContentSidePadding, 0),
                       int maxWidth = kMaxContentWidth, QWidget *parent = nullptr);
};

// A SliverChild around a column of `children`.
class SliverColumn : public SliverChild {
  Q_OBJECT
public:
  explicit SliverColumn(std::vector<QWidget *> children,
                        CrossAxisAlignment alignment = CrossAxisAlignment::center,
                        int maxWidth = kMaxContentWidth, QWidget *parent = nullptr);
};

// A section holding a Gap of `size`.
class SliverGap : public QWidget {
  Q_OBJECT
public:
  explicit SliverGap(int size, QWidget *parent = nullptr);
};

// A column of `count` entries built lazily: only the entries that the enclosing scroll view
// shows (and one more screen) exist; more are built as it scrolls. Entry i shows item i, or item
// count - 1 - i when reversed; each entry has `bottomSpacing` below it when given.
class LazyItemList : public QWidget {
  Q_OBJECT
public:
  using EntryBuilder = std::function<QWidget *(QWidget *context, int itemIndex)>;

  LazyItemList(int count, EntryBuilder builder, std::optional<int> bottomSpacing = std::nullopt,
               bool reverse = false, QWidget *parent = nullptr);

  // Which item entry `entry` of `count` shows.
  static int itemIndexForEntry(int entry, int count, bool reverse);

  int count() const { return count_; }
  int builtCount() const { return static_cast<int>(entries_.size()); }
  // The view of entry `entry`, or nullptr while it is not built.
  QWidget *entryWidget(int entry) const;
  // Replaces the items (all entries are built again as needed).
  void reset(int count, EntryBuilder builder);
  // Builds entries until `height` pixels of the list are covered (or all are built).
  void ensureCovered(int height);

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void attachToScrollArea();
  void fill();

  int count_;
  EntryBuilder builder_;
  std::optional<int> bottomSpacing_;
  bool reverse_;
  QVBoxLayout *column_;
  std::vector<QWidget *> entries_;
  int builtHeight_ = 0;
  QScrollArea *scrollArea_ = nullptr;
};

// The lazily built list over items of type T.
template <typename T> struct SliverBodyListItems {
  static LazyItemList *create(std::vector<T> items,
                              std::function<QWidget *(QWidget *, const T &)> itemBuilder,
                              std::optional<int> bottomSpacing = std::nullopt, bool reverse = false,
                              QWidget *parent = nullptr) {
    const int count = static_cast<int>(items.size());
    auto shared = std::make_shared<std::vector<T>>(std::move(items));
    return new LazyItemList(
        count,
        [shared, itemBuilder](QWidget *context, int index) {
          return itemBuilder(context, (*shared)[static_cast<std::size_t>(index)]);
        },
        bottomSpacing, reverse, parent);
  }
};

} // namespace zorpa_components
