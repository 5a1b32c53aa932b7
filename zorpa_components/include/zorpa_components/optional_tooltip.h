#pragma once

#include "zorpa_components/hover_tracker.h"

#include "runtime/clock.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

namespace zorpa_components {

class OverlayEntry;

// A point of a rectangle, for placing a tooltip against its child.
enum class Anchor {
  topLeft,
  topCenter,
  topRight,
  centerLeft,
  center,
  centerRight,
  bottomLeft,
  bottomCenter,
  bottomRight
};

QPointF anchorPoint(const QRectF &rect, Anchor anchor);

// The design kit's tooltip bubble.
class TooltipBubble : public QWidget {
  Q_OBJECT
public:
  explicit TooltipBubble(const QString &text, QWidget *parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QString text_;
};

// Shows a tooltip for a child view: after the pointer rests on it for 250 ms, or at once when it
// (or a view inside it) takes the keyboard focus; hides at once when the pointer leaves or the
// focus goes. The bubble is an entry of the nearest overlay, placed so that its `tooltipAnchor`
// meets the child's `childAnchor`, 4 apart.
class TooltipController : public QObject, private HoverClient {
  Q_OBJECT
public:
  static constexpr runtime::Clock::Duration kShowDelay{250};
  static constexpr int kSpacing = 4;

  TooltipController(QWidget *child, QString text, Anchor tooltipAnchor, Anchor childAnchor);
  ~TooltipController() override;

  QString text() const { return text_; }
  bool isShowing() const;
  // The bubble while shown, else nullptr.
  TooltipBubble *bubble() const;

  // The bubble's rectangle for a child at `child` (both in the same coordinates).
  static QRect placement(const QRect &child, const QSize &bubble, Anchor tooltipAnchor,
                         Anchor childAnchor, int spacing = kSpacing);
  // `bubble` moved sideways the least that keeps it inside an area `area` wide, `kEdgeMargin`
  // from its edges where the area is wide enough: the tooltip of a button at the window's left
  // or right edge stays whole, and still above the button.
  static QRect keptInside(const QRect &bubble, const QSize &area);
  static constexpr int kEdgeMargin = 4;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void pointerOverChanged(bool over) override;
  void show();
  void hide();
  void onFocusChanged(QWidget *old, QWidget *now);
  bool focusInside() const;

  QPointer<QWidget> child_;
  QString text_;
  Anchor tooltipAnchor_;
  Anchor childAnchor_;
  runtime::TimerHandle delay_;
  QPointer<OverlayEntry> entry_;
};

// Adds a tooltip to a child only when there is a text.
class OptionalTooltip {
public:
  // Without text (none or empty) nothing is attached and nullptr is returned; the child is
  // unchanged. With text, a controller owned by the child.
  static TooltipController *attach(QWidget *child, const std::optional<QString> &text,
                                   Anchor tooltipAnchor = Anchor::bottomCenter,
                                   Anchor childAnchor = Anchor::topCenter);
  static TooltipController *of(const QWidget *child);
};

} // namespace zorpa_components
