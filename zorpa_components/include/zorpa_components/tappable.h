#pragma once

#include "zorpa_components/animated_value.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/hover_tracker.h"
#include "zorpa_components/optional_tooltip.h"
#include "zorpa_components/rounded_box.h"

#include "runtime/clock.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsEffect;
class QHBoxLayout;

namespace zorpa_components {

struct TappableOptions {
  std::optional<int> width;
  std::optional<int> height;
  std::optional<QColor> backgroundColor;
  std::optional<QString> tooltipText;
  Anchor tooltipAnchor = Anchor::bottomCenter;
  Anchor childAnchor = Anchor::topCenter;
  QMargins padding;
  // Without a tap action the tappable is disabled.
  std::function<void()> onTap;
  CornerRadii cornerRadius;
  std::optional<BorderSide> border;
  bool pressScale = false;
};

// Everything clickable in the kit: mouse, keyboard and focus handled the same way, with a press
// animation (scale 0.8 in 200 ms) and a hover, focus and press highlight. Tab reaches an enabled
// tappable; Return, Enter and Space activate it. Screen readers see it as a button named by its
// accessible name (else its tooltip text), disabled without a tap action, with a press action.
// A tap action may delete the tappable; one that throws goes to the uncaught-error handler.
// Hovered follows the kit's `HoverTracker` (the real pointer). Main thread only.
class Tappable : public QWidget, private HoverClient {
  Q_OBJECT
public:
  // Builds the child for the current highlight (view context, hovered, focused); called again
  // when either changes. The returned widget becomes a child of the tappable.
  using ChildBuilder = std::function<QWidget *(QWidget *context, bool hovered, bool focused)>;

  static constexpr double kPressedScale = 0.8;
  static constexpr runtime::Clock::Duration kSafetyTimeout{1000};
  static constexpr runtime::Clock::Duration kKeyPressHold{100};

  Tappable(TappableOptions options, ChildBuilder builder, QWidget *parent = nullptr);
  ~Tappable() override;

  const TappableOptions &options() const { return options_; }
  bool isInteractive() const { return static_cast<bool>(options_.onTap); }
  // Replaces the tap action (none disables the tappable).
  void setOnTap(std::function<void()> onTap);
  // Runs the tap action as a tap does (assistive technologies press through this); nothing
  // without one.
  void activate();
  void setBackgroundColor(std::optional<QColor> color);
  void setBorder(std::optional<BorderSide> border);

  bool isHovered() const { return hovered_; }
  bool isFocused() const { return focused_; }
  bool isPressed() const { return pressed_; }
  // The scale the view is moving to, and the one shown now.
  double targetScale() const { return scale_.target(); }
  double displayedScale() const { return scale_.value(); }
  bool isSafetyTimerActive() const { return safetyTimer_.isActive(); }
  QWidget *child() const { return child_; }

  // The highlight of the current state (the animation moves to it).
  QColor overlayColor() const;
  QColor overlayBorderColor() const;
  // The highlight base colour: grey 0xFF9E9E9E on a dark theme, 0xFFBDBDBD on a light one.
  static QColor highlightBaseColor(Brightness brightness);
  static QColor overlayColorFor(Brightness brightness, bool hovered, bool focused, bool pressed);
  static QColor overlayBorderColorFor(Brightness brightness, bool focused);

signals:
  // Emitted before each run of the tap action.
  void tapped();
  void hoveredChanged(bool hovered);
  void focusedChanged(bool focused);
  void pressedChanged(bool pressed);

protected:
  // A tappable whose child never changes (SimpleTappable).
  Tappable(TappableOptions options, QWidget *fixedChild, QWidget *parent);

  void paintEvent(QPaintEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void pointerOverChanged(bool over) override;
  void setUp();
  void applyInteractivity();
  void rebuildChild();
  void installChild(QWidget *child);
  void setHovered(bool hovered);
  void setFocused(bool focused);
  void setPressed(bool pressed);
  void setScale(double scale);
  void activateByKeyboard();
  // Runs the tap action; false when the action deleted this tappable.
  bool runTapAction();
  void tapDown();
  void tapUp();
  void updateHighlight();

  TappableOptions options_;
  ChildBuilder builder_;
  QPointer<QWidget> child_;
  QHBoxLayout *layout_ = nullptr;
  bool hovered_ = false;
  bool focused_ = false;
  bool pressed_ = false;
  AnimatedValue scale_;
  AnimatedValue highlight_;   // 0: transparent, 1: base colour at 0.3
  AnimatedValue focusBorder_; // 0: transparent, 1: base colour at 0.5
  runtime::TimerHandle safetyTimer_;
  runtime::TimerHandle keyRelease_;
  QPointer<QGraphicsEffect> scaleEffect_;
};

// A tappable with a fixed child; the click cursor whenever enabled.
class SimpleTappable : public Tappable {
  Q_OBJECT
public:
  SimpleTappable(TappableOptions options, QWidget *child, QWidget *parent = nullptr);
};

} // namespace zorpa_components
