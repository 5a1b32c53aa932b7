/*
 * Turns any child widget into a pressable control with hover, focus and press feedback. Tappable
 * keeps the hovered_, focused_ and pressed_ flags, which are fed by HoverTracker, focus events,
 * mouse events and key events. Each flag change animates the highlight overlay and the focus
 * border, and when pressScale is set, ScaleEffect also draws a shrink. The child is either fixed
 * or rebuilt by a builder when hover, focus, brightness or interactivity changes. A screen-reader
 * interface reports the control as a button and sends its press action to activate, which runs the
 * tap action through the same path as a click.
 */
#include "zorpa_components/tappable.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/kit_context.h"

#include "runtime/tasks.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zorpa_components {

namespace {

// Draws the tappable (with its children) shrunk about its centre while it is pressed.
class ScaleEffect : public QGraphicsEffect {
public:
  ScaleEffect(std::function<double()> scale, QObject *parent)
      : QGraphicsEffect(parent), scale_(std::move(scale)) {}

protected:
  void draw(QPainter *painter) override {
    const double scale = scale_();
    // Near the rest scale the source is drawn directly, which skips the off-screen pixmap.
    if (scale >= 0.9999) {
      drawSource(painter);
      return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
    // The pixmap is measured in device pixels, so dividing by its ratio gives the logical area
    // whose centre is used.
    const QRectF area(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating, scaling and translating back scales about the area's centre. For example, at
    // 0.95 a 100-wide area draws 95 wide, with 2.5 pixels spare on each side.
    painter->translate(area.center());
    painter->scale(scale, scale);
    painter->translate(-area.center());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

private:
  std::function<double()> scale_;
};

// What screen readers see of a tappable: a button, pressable while it has a tap action.
class TappableAccessible : public QAccessibleWidget {
public:
  explicit TappableAccessible(Tappable *tappable)
      : QAccessibleWidget(tappable, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    // When there is no accessible name, the tooltip text serves as the name, or an empty string
    // when there is no tooltip.
    if (t == QAccessible::Name && tappable()->accessibleName().isEmpty()) {
      return tappable()->options().tooltipText.value_or(QString());
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (!tappable()->isInteractive()) {
      state.disabled = true;
      state.focusable = false;
    }
    // pressed mirrors pressed_, so it reads true only while a mouse press is held.
    state.pressed = tappable()->isPressed();
    return state;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (tappable()->isInteractive()) {
      // The press action is listed first, and only while the tappable is interactive.
      names.prepend(pressAction());
    }
    return names;
  }

  void doAction(const QString &action) override {
    if (action == pressAction()) {
      // activate does nothing if the tappable has stopped being interactive by then.
      tappable()->activate();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

private:
  Tappable *tappable() const { return static_cast<Tappable *>(widget()); }
};

// Installed as a QAccessible factory. It returns null for any object that is not a Tappable, so
// that object gets another interface.
QAccessibleInterface *tappableAccessibleFactory(const QString &, QObject *object) {
  if (auto *tappable = qobject_cast<Tappable *>(object)) {
    return new TappableAccessible(tappable);
  }
  return nullptr;
}

// Keeps Tab focus on the tappable itself by taking focus away from the child and all its current
// descendants. installChild calls this for each new child.
void disableFocus(QWidget *widget) {
  widget->setFocusPolicy(Qt::NoFocus);
  for (QWidget *inner : widget->findChildren<QWidget *>()) {
    inner->setFocusPolicy(Qt::NoFocus);
  }
}

} // namespace

Tappable::Tappable(TappableOptions options, ChildBuilder builder, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), builder_(std::move(builder)),
      scale_(1.0, kAnimationDuration, this, [this] { update(); }),
      highlight_(0.0, kAnimationDuration, this, [this] { update(); }),
      focusBorder_(0.0, kAnimationDuration, this, [this] { update(); }) {
  setUp();
  rebuildChild();
  // The builder may choose colours from the brightness: built again when it changes.
  followBrightness(this, ComponentsContextExtension::brightness(this),
                   [this](Brightness) { rebuildChild(); });
}

Tappable::Tappable(TappableOptions options, QWidget *fixedChild, QWidget *parent)
    : QWidget(parent), options_(std::move(options)),
      scale_(1.0, kAnimationDuration, this, [this] { update(); }),
      highlight_(0.0, kAnimationDuration, this, [this] { update(); }),
      focusBorder_(0.0, kAnimationDuration, this, [this] { update(); }) {
  setUp();
  if (fixedChild != nullptr) {
    installChild(fixedChild);
  }
}

Tappable::~Tappable() {
  // Forgetting the tracker entry and cancelling both timers stops any later callback from reaching
  // a destroyed tappable.
  HoverTracker::instance().forget(this);
  safetyTimer_.cancel();
  keyRelease_.cancel();
}

void Tappable::setUp() {
  // The static initialiser runs once per process, so only the first tappable installs the factory.
  static const bool accessibleFactoryInstalled = [] {
    QAccessible::installFactory(&tappableAccessibleFactory);
    return true;
  }();
  (void)accessibleFactoryInstalled;
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(options_.padding);
  layout_->setSpacing(0);
  if (options_.width) {
    setFixedWidth(*options_.width);
  }
  if (options_.height) {
    setFixedHeight(*options_.height);
  }
  if (options_.pressScale) {
    // The effect reads scale_ each time it paints, so animating scale_ drives the shrink.
    scaleEffect_ = new ScaleEffect([this] { return scale_.value(); }, this);
    setGraphicsEffect(scaleEffect_);
  }
  OptionalTooltip::attach(this, options_.tooltipText, options_.tooltipAnchor, options_.childAnchor);
  // This also applies the non-interactive state to a tappable that has no tap action from the
  // start.
  applyInteractivity();
}

void Tappable::applyInteractivity() {
  if (isInteractive()) {
    // Tab reaches it; a click does not move the focus (and its highlight) here.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    HoverTracker::instance().watch(this, this);
  } else {
    // Losing interactivity clears all three state flags and snaps the scale back at once, and
    // updateHighlight then fades both overlays out.
    HoverTracker::instance().forget(this);
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
    setAttribute(Qt::WA_Hover, false);
    if (hasFocus()) {
      clearFocus();
    }
    safetyTimer_.cancel();
    keyRelease_.cancel();
    hovered_ = focused_ = pressed_ = false;
    scale_.jumpTo(1.0);
    updateHighlight();
  }
}

void Tappable::setOnTap(std::function<void()> onTap) {
  const bool wasInteractive = isInteractive();
  options_.onTap = std::move(onTap);
  // The child is rebuilt only when interactivity actually changes, so the builder sees the new
  // state.
  if (wasInteractive != isInteractive()) {
    applyInteractivity();
    if (builder_) {
      rebuildChild();
    }
  }
  update();
}

void Tappable::activate() {
  if (isInteractive()) {
    runTapAction();
  }
}

bool Tappable::runTapAction() {
  // Copied first: the action may delete this tappable and with it the stored function.
  const std::function<void()> onTap = options_.onTap;
  QPointer<Tappable> self(this);
  // tapped is emitted before the action runs. If a slot deletes the tappable, the action is
  // skipped and the result is false.
  emit tapped();
  if (!self) {
    return false;
  }
  try {
    onTap();
  } catch (...) {
    // Nothing may cross Qt's event dispatch.
    runtime::reportUncaughtError(std::current_exception(), "a tap action");
  }
  // Returns true only if the tappable survived the action. Callers check this before touching
  // members afterwards.
  return !self.isNull();
}

void Tappable::setBackgroundColor(std::optional<QColor> color) {
  options_.backgroundColor = std::move(color);
  update();
}

void Tappable::setBorder(std::optional<BorderSide> border) {
  options_.border = std::move(border);
  update();
}

void Tappable::rebuildChild() {
  if (!builder_) {
    return;
  }
  // The old child is removed and hidden now, but deleted later from the event loop.
  if (child_) {
    layout_->removeWidget(child_);
    child_->hide();
    child_->deleteLater();
  }
  // The builder gets the current hover and focus flags. A press never rebuilds the child.
  QWidget *child = builder_(this, hovered_, focused_);
  if (child != nullptr) {
    installChild(child);
  }
}

void Tappable::installChild(QWidget *child) {
  child_ = child;
  disableFocus(child);
  layout_->addWidget(child);
  child->show();
}

QColor Tappable::highlightBaseColor(Brightness brightness) {
  return brightness == Brightness::dark ? colors::grey500 : colors::grey400;
}

QColor Tappable::overlayColorFor(Brightness brightness, bool hovered, bool focused, bool pressed) {
  // Hover, focus and press all give the base colour at 30% opacity, which matches paintEvent with
  // the highlight animation complete.
  return (hovered || focused || pressed) ? colors::withOpacity(highlightBaseColor(brightness), 0.3)
                                         : colors::transparent;
}

QColor Tappable::overlayBorderColorFor(Brightness brightness, bool focused) {
  return focused ? colors::withOpacity(highlightBaseColor(brightness), 0.5) : colors::transparent;
}

QColor Tappable::overlayColor() const {
  return overlayColorFor(ComponentsContextExtension::brightness(this), hovered_, focused_,
                         pressed_);
}

QColor Tappable::overlayBorderColor() const {
  return overlayBorderColorFor(ComponentsContextExtension::brightness(this), focused_);
}

void Tappable::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QRectF area = rect();
  // Painting order is background and border first, then the animated overlay, then the focus ring
  // on top.
  paintRoundedBox(painter, area, options_.cornerRadius, options_.backgroundColor, options_.border);
  const QColor base = highlightBaseColor(ComponentsContextExtension::brightness(this));
  const double highlight = highlight_.value();
  if (highlight > 0) {
    // The overlay opacity follows the animation. For example, halfway through (0.5) it is 15%.
    paintRoundedBox(painter, area, options_.cornerRadius,
                    colors::withOpacity(base, 0.3 * highlight));
  }
  const double focusBorder = focusBorder_.value();
  if (focusBorder > 0) {
    paintRoundedBox(painter, area, options_.cornerRadius, std::nullopt,
                    BorderSide{colors::withOpacity(base, 0.5 * focusBorder), 1});
  }
}

void Tappable::updateHighlight() {
  // A press counts toward the overlay, but only focus shows the ring.
  highlight_.animateTo(hovered_ || focused_ || pressed_ ? 1.0 : 0.0);
  focusBorder_.animateTo(focused_ ? 1.0 : 0.0);
}

void Tappable::setHovered(bool hovered) {
  // An unchanged value returns early, so repeated calls neither rebuild the child nor emit a
  // signal.
  if (hovered_ == hovered) {
    return;
  }
  hovered_ = hovered;
  updateHighlight();
  // A hover change rebuilds the child, which is how TappableChip underlines its text while
  // hovered.
  rebuildChild();
  emit hoveredChanged(hovered_);
}

void Tappable::setFocused(bool focused) {
  if (focused_ == focused) {
    return;
  }
  focused_ = focused;
  updateHighlight();
  rebuildChild();
  emit focusedChanged(focused_);
}

void Tappable::setPressed(bool pressed) {
  if (pressed_ == pressed) {
    return;
  }
  pressed_ = pressed;
  updateHighlight();
  emit pressedChanged(pressed_);
}

void Tappable::setScale(double scale) {
  // Only a shown tappable with the press-scale flag ever leaves its rest scale.
  if (!options_.pressScale || !isVisible()) {
    return;
  }
  scale_.animateTo(scale);
}

void Tappable::pointerOverChanged(bool over) {
  // Hover counts only while the tappable is both interactive and enabled.
  setHovered(over && isInteractive() && isEnabled());
}

void Tappable::focusInEvent(QFocusEvent *event) {
  if (isInteractive()) {
    setFocused(true);
  }
  QWidget::focusInEvent(event);
}

void Tappable::focusOutEvent(QFocusEvent *event) {
  // Focus out clears focused_ even when the tappable is not interactive.
  setFocused(false);
  QWidget::focusOutEvent(event);
}

void Tappable::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (isInteractive() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    event->accept();
    // Auto-repeated keys are accepted but start no second action, so holding Enter gives a single
    // tap.
    if (!event->isAutoRepeat()) {
      activateByKeyboard();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void Tappable::activateByKeyboard() {
  // If the action deleted the tappable, nothing more happens.
  if (!runTapAction()) {
    return;
  }
  // A keyboard tap shows a brief press: the tappable shrinks now and returns after kKeyPressHold,
  // and a new tap restarts that timer.
  setScale(kPressedScale);
  keyRelease_.cancel();
  keyRelease_ =
      runtime::Clock::current().singleShot(kKeyPressHold, this, [this] { setScale(1.0); });
}

void Tappable::mousePressEvent(QMouseEvent *event) {
  if (!isInteractive() || event->button() != Qt::LeftButton) {
    // Without a tap action the click belongs to what lies beneath.
    event->ignore();
    return;
  }
  event->accept();
  tapDown();
}

void Tappable::mouseReleaseEvent(QMouseEvent *event) {
  if (!isInteractive() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // A release outside is a cancelled tap: nothing is undone here, the safety timer restores.
  if (!rect().contains(event->position().toPoint())) {
    return;
  }
  tapUp();
  // Last: the tap action may close the view that holds this tappable.
  runTapAction();
}

void Tappable::tapDown() {
  // The safety timer restores the rest scale and the pressed state after kSafetyTimeout. A release
  // outside the tappable relies on it.
  safetyTimer_.cancel();
  safetyTimer_ = runtime::Clock::current().singleShot(kSafetyTimeout, this, [this] {
    setScale(1.0);
    if (pressed_) {
      setPressed(false);
    }
  });
  setScale(kPressedScale);
  setPressed(true);
}

void Tappable::tapUp() {
  // The safety timer stays armed; when it fires later, it finds the rest state already set, and
  // the next tapDown cancels it anyway.
  setScale(1.0);
  setPressed(false);
}

void Tappable::changeEvent(QEvent *event) {
  // Disabling clears hover and press at once; focus is not touched here.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    setHovered(false);
    setPressed(false);
  }
  QWidget::changeEvent(event);
}

SimpleTappable::SimpleTappable(TappableOptions options, QWidget *child, QWidget *parent)
    : Tappable(std::move(options), child, parent) {}

} // namespace zorpa_components
