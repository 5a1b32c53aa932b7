#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <optional>

namespace zorpa_components {

// The kit's readable width of page content and its side space.
inline constexpr int kMaxContentWidth = 800;
inline constexpr int kContentSidePadding = 16;

// An empty square of `size` by `size`.
class Gap : public QWidget {
  Q_OBJECT
public:
  explicit Gap(int size, QWidget *parent = nullptr);
  int gapSize() const { return size_; }

private:
  int size_;
};

// The child, at most `maxWidth` wide.
class LimitedContainer : public QWidget {
  Q_OBJECT
public:
  LimitedContainer(QWidget *child, int maxWidth, QWidget *parent = nullptr);
  int maxWidth() const { return maxWidth_; }
  QWidget *child() const { return child_; }

private:
  QWidget *child_;
  int maxWidth_;
};

// The child in a box at most `maxWidth` wide (and `maxHeight` high when given), with `padding`
// around the box, aligned by `alignment` within the available space.
class LimitedContainerPadded : public QWidget {
  Q_OBJECT
public:
  LimitedContainerPadded(QWidget *child, int maxWidth = kMaxContentWidth,
                         std::optional<int> maxHeight = std::nullopt,
                         Qt::Alignment alignment = Qt::AlignCenter, QMargins padding = {},
                         QWidget *parent = nullptr);

  QWidget *child() const { return child_; }

  // The child's rectangle in an area of `available` size.
  static QRect childGeometry(const QSize &available, const QSize &childHint, int maxWidth,
                             std::optional<int> maxHeight, Qt::Alignment alignment,
                             const QMargins &padding, bool fillHeight);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent *event) override;
  bool event(QEvent *event) override;

private:
  int childHeightFor(int boxWidth) const;
  void place();

  QWidget *child_;
  int maxWidth_;
  std::optional<int> maxHeight_;
  Qt::Alignment alignment_;
  QMargins padding_;
};

} // namespace zorpa_components
