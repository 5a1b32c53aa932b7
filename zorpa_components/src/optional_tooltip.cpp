/*
 * Shows a small text bubble next to a widget while the pointer rests on it or while keyboard focus
 * is inside it. A TooltipController is created as a child of the widget. HoverTracker reports
 * pointer changes to pointerOverChanged, which starts a delayed show or hides the bubble.
 * Application focus changes show it at once, or hide it unless the pointer is still over the
 * widget. show inserts a TooltipBubble into the nearest Overlay as an entry that lets the mouse
 * through, with a placement function that lines up one anchor of the bubble with one anchor of the
 * widget and keeps the bubble inside the host's width. OptionalTooltip::attach makes a controller
 * only for non-empty text, and of finds it again.
 */
#include "zorpa_components/optional_tooltip.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/overlay.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zorpa_components {

namespace {
constexpr int kBubblePaddingX = 10;
constexpr int kBubblePaddingY = 5;
} // namespace

// Maps each of the nine anchors to a corner, edge midpoint or centre of rect; the final return
// only covers values outside the enum.
QPointF anchorPoint(const QRectF &rect, Anchor anchor) {
  switch (anchor) {
  case Anchor::topLeft:
    return rect.topLeft();
  case Anchor::topCenter:
    return {rect.center().x(), rect.top()};
  case Anchor::topRight:
    return rect.topRight();
  case Anchor::centerLeft:
    return {rect.left(), rect.center().y()};
  case Anchor::center:
    return rect.center();
  case Anchor::centerRight:
    return {rect.right(), rect.center().y()};
  case Anchor::bottomLeft:
    return rect.bottomLeft();
  case Anchor::bottomCenter:
    return {rect.center().x(), rect.bottom()};
  case Anchor::bottomRight:
    return rect.bottomRight();
  }
  return rect.center();
}

TooltipBubble::TooltipBubble(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
  setObjectName(QStringLiteral("tooltipBubble"));
  QFont small = font();
  small.setPixelSize(12);
  setFont(small);
}

// Text advance plus padding on both sides: text 80 px wide with a 15 px font height gives 100 x
// 25.
QSize TooltipBubble::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text_) + 2 * kBubblePaddingX,
          metrics.height() + 2 * kBubblePaddingY};
}

void TooltipBubble::paintEvent(QPaintEvent *) {
  const DesignKitTheme &theme = ComponentsContextExtension::designKitTheme(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset keeps the antialiased edge inside the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // Colours are swapped from the page (foreground as fill, background as text), so the bubble
  // contrasts with what is under it.
  painter.fillPath(path, theme.foreground);
  painter.setPen(theme.background);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

TooltipController::TooltipController(QWidget *child, QString text, Anchor tooltipAnchor,
                                     Anchor childAnchor)
    : QObject(child), child_(child), text_(std::move(text)), tooltipAnchor_(tooltipAnchor),
      childAnchor_(childAnchor) {
  setObjectName(QStringLiteral("tooltipController"));
  // The controller is a child of the widget, so it is deleted with it; the filter hides the bubble
  // when the widget is hidden.
  child->installEventFilter(this);
  HoverTracker::instance().watch(child, this);
  // Focus changes anywhere in the application arrive here; onFocusChanged keeps only those that
  // concern the child.
  connect(qApp, &QApplication::focusChanged, this, &TooltipController::onFocusChanged);
}

TooltipController::~TooltipController() {
  // Stops hover tracking, cancels a pending show and closes any open bubble.
  HoverTracker::instance().forget(this);
  delay_.cancel();
  if (entry_) {
    entry_->close();
  }
}

bool TooltipController::isShowing() const {
  return entry_ && entry_->isOpen();
}

TooltipBubble *TooltipController::bubble() const {
  return isShowing() ? qobject_cast<TooltipBubble *>(entry_->content()) : nullptr;
}

QRect TooltipController::placement(const QRect &child, const QSize &bubble, Anchor tooltipAnchor,
                                   Anchor childAnchor, int spacing) {
  const QPointF target = anchorPoint(QRectF(child), childAnchor);
  const QPointF own = anchorPoint(QRectF(QPointF(0, 0), QSizeF(bubble)), tooltipAnchor);
  // Keep `spacing` away from the child, in the direction of the child's anchor.
  const QPointF away = anchorPoint(QRectF(-1, -1, 2, 2), childAnchor);
  // Example: child (100, 50, 40×20) with childAnchor bottomCenter gives target (120, 70) and away
  // (0, 1). A 60×24 bubble with tooltipAnchor topCenter gives own (30, 0), so spacing 4 puts the
  // top-left at (90, 74). A center anchor gives away (0, 0) and no offset.
  const QPointF topLeft = target - own + away * spacing;
  return QRect(topLeft.toPoint(), bubble);
}

QRect TooltipController::keptInside(const QRect &bubble, const QSize &area) {
  // Only x is clamped. The margin shrinks to half the spare width when room is tight and to 0 when
  // the bubble is wider than the area. A 280 px bubble in 300 px gets a margin of at most 10, and
  // a bubble wider than the area is placed at x 0.
  const int margin = std::max(0, std::min(kEdgeMargin, (area.width() - bubble.width()) / 2));
  const int left = std::max(margin, std::min(bubble.x(), area.width() - bubble.width() - margin));
  return {QPoint(left, bubble.y()), bubble.size()};
}

bool TooltipController::eventFilter(QObject *watched, QEvent *event) {
  // Only the child's Hide is acted on, and the event is always passed on.
  if (watched == child_) {
    switch (event->type()) {
    case QEvent::Hide:
      hide();
      break;
    default:
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TooltipController::pointerOverChanged(bool over) {
  // Every change cancels the pending show, so leaving before kShowDelay shows nothing.
  delay_.cancel();
  if (over) {
    delay_ = runtime::Clock::current().singleShot(kShowDelay, this, [this] { show(); });
  } else if (!focusInside()) {
    hide();
  }
}

void TooltipController::onFocusChanged(QWidget *, QWidget *now) {
  if (!child_) {
    return;
  }
  // Focus on the child or a descendant shows the bubble without delay; focus elsewhere hides it
  // unless the pointer is still over.
  if (now != nullptr && (now == child_ || child_->isAncestorOf(now))) {
    show();
  } else if (!HoverTracker::instance().isOver(this)) {
    hide();
  }
}

bool TooltipController::focusInside() const {
  const QWidget *focus = QApplication::focusWidget();
  return child_ && focus != nullptr && (focus == child_ || child_->isAncestorOf(focus));
}

void TooltipController::show() {
  if (isShowing() || !child_ || !child_->isVisible()) {
    return;
  }
  Overlay *overlay = Overlay::of(child_);
  // Without an overlay host among the ancestors, no tooltip is shown.
  if (overlay == nullptr || overlay->host() == nullptr) {
    return;
  }
  auto *bubble = new TooltipBubble(text_);
  OverlayEntryOptions options;
  // The bubble lets mouse events pass through to the widgets beneath it.
  options.transparentForInput = true;
  QPointer<QWidget> child = child_;
  QPointer<QWidget> host = overlay->host();
  const Anchor tooltipAnchor = tooltipAnchor_;
  const Anchor childAnchor = childAnchor_;
  // The function captures QPointers and anchor copies rather than this. If the child or host is
  // gone, it falls back to the hint size at the origin.
  options.placement = [child, host, tooltipAnchor, childAnchor](const QSize &area,
                                                                const QSize &hint) {
    if (!child || !host) {
      return QRect(QPoint(0, 0), hint);
    }
    // The child's origin is mapped into host coordinates, where the entry's content lives.
    const QRect childRect(child->mapTo(host, QPoint(0, 0)), child->size());
    return keptInside(placement(childRect, hint, tooltipAnchor, childAnchor), area);
  };
  entry_ = overlay->insert(bubble, std::move(options));
}

void TooltipController::hide() {
  delay_.cancel();
  if (entry_) {
    entry_->close();
    // close schedules the entry's deletion; clearing entry_ makes isShowing false straight away.
    entry_ = nullptr;
  }
}

TooltipController *OptionalTooltip::attach(QWidget *child, const std::optional<QString> &text,
                                           Anchor tooltipAnchor, Anchor childAnchor) {
  // A missing or empty text attaches nothing and returns null.
  if (!text || text->isEmpty()) {
    return nullptr;
  }
  return new TooltipController(child, *text, tooltipAnchor, childAnchor);
}

TooltipController *OptionalTooltip::of(const QWidget *child) {
  // Only direct children are searched, which is where attach puts the controller; the first one
  // found is returned.
  return child == nullptr
             ? nullptr
             : child->findChild<TooltipController *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace zorpa_components
