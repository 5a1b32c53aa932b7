/*
 * Serves as the base for modal routes shown as overlay entries of a kit navigator. push installs a
 * placement that records the resting geometry, then runs the opening animation through a temporary
 * TransitionEffect. It pushes the route, hooks the barrier and returns the navigator's result
 * task. Every way of leaving (Escape, a barrier click, a drag past a third of the route, or
 * popRoute) goes through pop. pop runs only once per route: it leaves an ExitGhost that animates a
 * snapshot back to closed, then closes the entry with the value. Subclasses supply the transition,
 * the placement, the durations and the drag direction.
 */
#include "zorpa_modals/modal_route.h"

#include "zorpa_components/kit_context.h"
#include "zorpa_components/toast.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace zorpa_modals {

using zorpa_components::Navigator;
using zorpa_components::OverlayEntry;
using zorpa_components::OverlayEntryOptions;

namespace {

// Paints `painter`'s content as `frame` says: faded, moved and scaled around `box`'s centre.
void applyFrame(QPainter &painter, const TransitionFrame &frame, const QRectF &box) {
  // Opacity multiplies with the painter's current opacity and is clamped, so curve overshoot
  // cannot leave 0..1.
  painter.setOpacity(painter.opacity() * std::clamp(frame.opacity, 0.0, 1.0));
  const QPointF centre = box.center();
  // The painter scales around the box centre and then shifts: at scale 0.5, box (0,0,100,100) and
  // no offset, the corner (0,0) is drawn at (25,25).
  painter.translate(frame.offset + centre);
  painter.scale(frame.scale, frame.scale);
  painter.translate(-centre);
}

// Draws the route through its transition while it opens.
class TransitionEffect : public QGraphicsEffect {
public:
  TransitionEffect(std::function<TransitionFrame()> frame, QObject *parent)
      : QGraphicsEffect(parent), frame_(std::move(frame)) {}

  // Draws the next frame (its bounds move with the slide).
  void refresh() {
    updateBoundingRect();
    update();
  }

protected:
  QRectF boundingRectFor(const QRectF &rect) const override {
    // The bounds cover both the resting rect and the shifted one, so a slide is not clipped: rect
    // 400x300 with offset (0,300) gives 400x600.
    return rect.united(rect.translated(frame_().offset));
  }
  void draw(QPainter *painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
    if (pixmap.isNull()) {
      return;
    }
    painter->save();
    // The box is in logical pixels: an 800x600 pixmap at ratio 2 gives a 400x300 box.
    applyFrame(*painter, frame_(),
               QRectF(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio()));
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

private:
  std::function<TransitionFrame()> frame_;
};

// The closing animation of a route that is already gone: its snapshot and its barrier, drawn
// through the transition from open to closed. Takes no input; removes itself when done.
class ExitGhost : public QWidget {
public:
  ExitGhost(QPixmap snapshot, QRect geometry, QColor barrier, TransitionFunction transition,
            runtime::Clock::Duration duration)
      : snapshot_(std::move(snapshot)), routeGeometry_(geometry), barrier_(std::move(barrier)),
        transition_(std::move(transition)), value_(1.0, duration, this, [this] { update(); }) {
    setObjectName(QStringLiteral("modalExitGhost"));
    // The ghost ignores the mouse, so clicks made during the closing animation reach the views
    // below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    value_.animateTo(0.0);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    const double t = value_.value();
    QPainter painter(this);
    QColor barrier = barrier_;
    // The barrier fades with the same value as the route.
    barrier.setAlphaF(barrier_.alphaF() * t);
    painter.fillRect(rect(), barrier);
    applyFrame(painter, transition_(t, true, QSizeF(routeGeometry_.size())),
               QRectF(routeGeometry_));
    painter.drawPixmap(routeGeometry_.topLeft(), snapshot_);
  }

private:
  QPixmap snapshot_;
  QRect routeGeometry_;
  QColor barrier_;
  TransitionFunction transition_;
  zorpa_components::AnimatedValue value_;
};

} // namespace

ModalRouteView::ModalRouteView(Navigator &navigator) : QWidget(&navigator), navigator_(&navigator) {
  // The route stays hidden until the overlay places and shows it.
  hide();
  auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape only closes this route when focus is inside it, which keeps stacked modals from all
  // closing at once.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { pop(); });
}

ModalRouteView::~ModalRouteView() {
  // The pending timer is cancelled, because its callback captures a raw `this`.
  openingDone_.cancel();
}

QCoro::Task<std::any> ModalRouteView::push() {
  OverlayEntryOptions options;
  // Barrier clicks are handled here so that they take the same path as every other dismissal.
  options.barrierDismissible = false;
  QPointer<ModalRouteView> self(this);
  // Each layout pass stores the resting geometry, which the transition size, the drag moves and
  // the drag threshold all read.
  options.placement = [self](const QSize &area, const QSize &) {
    if (!self) {
      return QRect();
    }
    self->restingGeometry_ = self->placementFor(area);
    return self->restingGeometry_;
  };
  // The opening animation starts before the route first paints.
  opening_ = std::make_unique<zorpa_components::AnimatedValue>(0.0, openDuration(), this, [self] {
    if (self && self->effect_) {
      static_cast<TransitionEffect *>(self->effect_.data())->refresh();
    }
  });
  auto *effect = new TransitionEffect(
      [self] { return self ? self->currentFrame() : TransitionFrame{}; }, this);
  effect_ = effect;
  setGraphicsEffect(effect);
  opening_->animateTo(1.0);
  // Once the opening duration has passed, finishOpening drops the effect so the route paints
  // directly.
  openingDone_ =
      runtime::Clock::current().singleShot(openDuration(), this, [this] { finishOpening(); });

  QCoro::Task<std::any> result = navigator_->pushOverlayRoute(this, std::move(options));
  // The barrier only exists after the push, so it can only be hooked here.
  if (OverlayEntry *entry = navigator_->overlayRouteOf(this)) {
    barrier_ = entry->barrier();
    if (barrier_) {
      barrier_->installEventFilter(this);
    }
  }
  // A toast never hides the modal the user has to answer.
  if (auto *toasts = zorpa_components::ToastRoot::of(navigator_)) {
    toasts->keepUncovered(this);
  }
  // setInitialFocus must be called before push for this focus to apply.
  if (initialFocus_) {
    initialFocus_->setFocus(Qt::PopupFocusReason);
  }
  return result;
}

TransitionFrame ModalRouteView::currentFrame() const {
  return transition()(animationValue(), false, QSizeF(restingGeometry_.size()));
}

void ModalRouteView::finishOpening() {
  // The effect only serves the animation; without it the route paints directly.
  if (effect_) {
    // Qt deletes the installed effect when it is replaced, here with none.
    setGraphicsEffect(nullptr);
  }
}

void ModalRouteView::relayout() {
  if (!navigator_) {
    return;
  }
  if (OverlayEntry *entry = navigator_->overlayRouteOf(this)) {
    entry->relayout();
  }
}

void ModalRouteView::pop(std::any value) {
  // Only the first pop counts: a second Escape or barrier click while closing is ignored, and the
  // first value is the one returned.
  if (closing_) {
    return;
  }
  closing_ = true;
  OverlayEntry *entry = navigator_ ? navigator_->overlayRouteOf(this) : nullptr;
  // A route that is not in the overlay has nothing to close, but closing_ stays set.
  if (entry == nullptr) {
    return;
  }
  // The ghost is made before the entry closes, while the route is still visible and can be
  // grabbed.
  showExitAnimation();
  entry->close(std::move(value));
}

void ModalRouteView::showExitAnimation() {
  // A hidden route leaves no ghost.
  if (!navigator_ || !isVisible()) {
    return;
  }
  // Any running opening is ended first, and the ghost always starts from the fully open look.
  finishOpening();
  const QPixmap snapshot = grab();
  const QColor barrier = zorpa_components::ComponentsContextExtension::designKitTheme(this).barrier;
  auto *ghost = new ExitGhost(snapshot, geometry(), barrier, transition(), closeDuration());
  OverlayEntryOptions options;
  // The ghost covers the whole area and lets input pass through.
  options.transparentForInput = true;
  options.placement = [](const QSize &area, const QSize &) { return QRect(QPoint(0, 0), area); };
  QPointer<OverlayEntry> ghostEntry = navigator_->overlay().insert(ghost, std::move(options));
  // The timer belongs to the ghost, and the guarded entry handles an overlay that has already
  // removed it.
  runtime::Clock::current().singleShot(closeDuration(), ghost, [ghostEntry] {
    if (ghostEntry) {
      ghostEntry->close();
    }
  });
}

double ModalRouteView::dragOffsetFor(const QPointF &globalPosition) const {
  if (!dragStart_) {
    return 0;
  }
  const QPointF delta = globalPosition - *dragStart_;
  double along = 0;
  if (dragDirection() == DragDismissDirection::down) {
    along = delta.y();
  } else if (dragDirection() == DragDismissDirection::sideways) {
    // Side sheets leave towards the end side.
    along = layoutDirection() == Qt::RightToLeft ? -delta.x() : delta.x();
  }
  // Dragging backwards counts as 0: a down-drag from y 100 to y 60 gives -40 and therefore 0.
  return std::max(0.0, along);
}

void ModalRouteView::mousePressEvent(QMouseEvent *event) {
  // Only presses that no child has accepted reach this handler; they start a drag whenever the
  // route has a drag direction.
  if (event->button() == Qt::LeftButton && dragDirection() != DragDismissDirection::none) {
    dragStart_ = event->globalPosition();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void ModalRouteView::mouseMoveEvent(QMouseEvent *event) {
  if (!dragStart_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  const double offset = dragOffsetFor(event->globalPosition());
  // For a right-to-left side sheet the sign is flipped back, so the sheet follows the pointer to
  // the left.
  const double signedOffset =
      layoutDirection() == Qt::RightToLeft && dragDirection() == DragDismissDirection::sideways
          ? -offset
          : offset;
  // The route moves from its resting place along the drag axis only.
  move(restingGeometry_.topLeft() + (dragDirection() == DragDismissDirection::sideways
                                         ? QPoint(static_cast<int>(signedOffset), 0)
                                         : QPoint(0, static_cast<int>(signedOffset))));
  event->accept();
}

void ModalRouteView::mouseReleaseEvent(QMouseEvent *event) {
  if (!dragStart_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const double offset = dragOffsetFor(event->globalPosition());
  const double extent = dragDirection() == DragDismissDirection::sideways
                            ? restingGeometry_.width()
                            : restingGeometry_.height();
  dragStart_.reset();
  event->accept();
  // A drag past a third of the route's size dismisses it; a shorter one springs back.
  if (extent > 0 && offset > extent / 3.0) {
    pop();
  } else {
    move(restingGeometry_.topLeft());
  }
}

bool ModalRouteView::eventFilter(QObject *watched, QEvent *event) {
  // A release on the barrier pops with no value, the same as Escape.
  if (watched == barrier_ && event->type() == QEvent::MouseButtonRelease) {
    pop();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

ModalRouteView *ModalRouteView::of(const QWidget *context) {
  // Walks up the parents and returns the nearest route, or null outside any route.
  for (const QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto *route = qobject_cast<ModalRouteView *>(const_cast<QWidget *>(widget))) {
      return route;
    }
  }
  return nullptr;
}

void ModalRouteView::popRoute(const QWidget *context, std::any value) {
  if (ModalRouteView *route = of(context)) {
    route->pop(std::move(value));
    return;
  }
  // Outside a modal route, the nearest navigator is popped instead.
  if (Navigator *navigator = Navigator::of(context)) {
    navigator->pop(std::move(value));
  }
}

Navigator *ModalRouteView::rootNavigatorOf(const QWidget *context) {
  Navigator *root = nullptr;
  // The loop keeps overwriting `root`, so the outermost navigator is the one returned.
  for (const QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(widget))) {
      root = navigator;
    }
  }
  return root;
}

} // namespace zorpa_modals
