#pragma once

#include "zorpa_modals/modal_type.h"
#include "zorpa_modals/sheet_transition.h"

#include "zorpa_components/animated_value.h"
#include "zorpa_components/navigator.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace zorpa_modals {

// The look of a route at animation value t (0 closed, 1 open), on the way in or out, for a
// route placed at `size`. Slides are measured from the placed size, never from the size the
// widget had before the overlay laid it out.
using TransitionFunction =
    std::function<TransitionFrame(double t, bool closing, const QSizeF &size)>;

// A modal route: one widget shown in the overlay of a kit navigator above a barrier. It animates
// in on the injectable clock, closes with a value (its result completes at once; the closing
// animation plays on a snapshot), and is dismissed without a value by a click on the barrier,
// by Escape, or by dragging it away where its presentation allows. Main thread only.
class ModalRouteView : public QWidget {
  Q_OBJECT
public:
  ~ModalRouteView() override;

  // Closes this route with `value`. Only the first call counts.
  void pop(std::any value = {});
  bool isClosing() const { return closing_; }

  // The animation value now (0..1) and whether the opening animation still runs.
  double animationValue() const { return opening_ ? opening_->value() : 0.0; }
  bool isAnimating() const { return effect_ != nullptr; }
  // How the route is drawn now: its transition at the current animation value, for its placed
  // geometry.
  TransitionFrame currentFrame() const;
  // Where the overlay placed the route (before any drag moves it).
  QRect restingGeometry() const { return restingGeometry_; }

  // The widget that takes the keyboard focus when the route opens (default: the route itself).
  void setInitialFocus(QWidget *widget) { initialFocus_ = widget; }

  // The route that `context` is in, or nullptr.
  static ModalRouteView *of(const QWidget *context);
  // Closes the route `context` is in with `value`; outside a route, closes the topmost route of
  // the nearest navigator.
  static void popRoute(const QWidget *context, std::any value = {});
  // The outermost kit navigator at or above `context`, or nullptr.
  static zorpa_components::Navigator *rootNavigatorOf(const QWidget *context);

protected:
  // The route is created hidden as a child of `navigator`, so that content built for it finds
  // the kit root's texts and themes; `push` shows it.
  explicit ModalRouteView(zorpa_components::Navigator &navigator);

  // Shows the route and completes with the value it is closed with (empty when dismissed, or
  // when the navigator goes away first).
  QCoro::Task<std::any> push();

  // The route's rectangle in an overlay area of `area` size; asked whenever the area is laid out.
  virtual QRect placementFor(const QSize &area) = 0;
  // Asked again for every frame, so that it follows the current presentation.
  virtual TransitionFunction transition() const = 0;
  virtual runtime::Clock::Duration openDuration() const = 0;
  virtual runtime::Clock::Duration closeDuration() const = 0;
  virtual DragDismissDirection dragDirection() const { return DragDismissDirection::none; }

  // Places the route again (after its content changed size).
  void relayout();
  zorpa_components::Navigator *navigator() const { return navigator_; }

  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void finishOpening();
  void showExitAnimation();
  double dragOffsetFor(const QPointF &globalPosition) const;

  QPointer<zorpa_components::Navigator> navigator_;
  std::unique_ptr<zorpa_components::AnimatedValue> opening_;
  QPointer<QGraphicsEffect> effect_;
  runtime::TimerHandle openingDone_;
  QPointer<QWidget> initialFocus_;
  QPointer<QWidget> barrier_;
  bool closing_ = false;
  std::optional<QPointF> dragStart_;
  QRect restingGeometry_;
};

} // namespace zorpa_modals
