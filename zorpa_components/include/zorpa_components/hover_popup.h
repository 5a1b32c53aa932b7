#pragma once

#include "zorpa_components/hover_tracker.h"

#include "runtime/clock.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace zorpa_components {

class OverlayEntry;

// A child with two pop-ups that appear while the pointer is on it (the actions of a history
// row): the top pop-up at the child's top-left corner (8 to the left, 16 up), the bottom one 16
// above the child's bottom edge, right-aligned with the child (at most 8 from the overlay's
// right edge). Moving the pointer from the
// child into a pop-up keeps them open; leaving both hides them 10 ms later.
//
// Whether the pointer is on the child or a pop-up comes from the kit's `HoverTracker` (the real
// pointer position), so the pop-ups close when the child moves away under a still pointer, and
// follow the child while the pointer stays on it. Only one view's pop-ups are open at a time:
// opening a pair closes any other at once. After the hide action (a pop-up button) they stay
// closed until the pointer moves again or leaves and comes back.
class HoverPopup2 : public QWidget, private HoverClient {
  Q_OBJECT
public:
  using PopupBuilder = std::function<QWidget *(QWidget *context, std::function<void()> hide)>;
  using ChildBuilder = std::function<QWidget *(QWidget *context, bool hovering)>;

  static constexpr runtime::Clock::Duration kHideDelay{10};

  HoverPopup2(PopupBuilder top, PopupBuilder bottom, ChildBuilder child, QWidget *parent = nullptr);
  ~HoverPopup2() override;

  bool isHovering() const { return hovering_; }
  bool isShowingPopups() const;
  QWidget *topPopup() const;
  QWidget *bottomPopup() const;
  QWidget *child() const { return child_; }

  void hidePopups();

  // Where the pop-ups go, for a child at `child` in an overlay of `overlay` size.
  static QRect topPopupGeometry(const QRect &child, const QSize &popup);
  static QRect bottomPopupGeometry(const QRect &child, const QSize &overlay, const QSize &popup);

  // The view whose pop-ups are open now, if any.
  static HoverPopup2 *showing();

protected:
  void hideEvent(QHideEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void pointerOverChanged(bool over) override;
  void pointerStillOver(bool pointerMoved) override;
  void showPopups();
  void setHovering(bool hovering);
  void scheduleHide();
  void rebuildChild();
  // Where the child is in the overlay's host now.
  QRect childRectInHost() const;
  // Closes both entries and clears the hover state, without rebuilding the child.
  void closePopups();

  PopupBuilder topBuilder_;
  PopupBuilder bottomBuilder_;
  ChildBuilder childBuilder_;
  QPointer<QWidget> child_;
  bool hovering_ = false;
  // The hide action ran while the pointer was on the view: no pop-ups until it moves.
  bool dismissed_ = false;
  // The hovering flag the child was last built with.
  bool builtHovering_ = false;
  bool destroying_ = false;
  QPointer<OverlayEntry> top_;
  QPointer<OverlayEntry> bottom_;
  QRect placedAt_;
  runtime::TimerHandle hideTimer_;
};

} // namespace zorpa_components
