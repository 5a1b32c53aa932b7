#pragma once

#include "runtime/clock.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace zorpa_components {

class OverlayEntry;

// A child with two pop-ups that appear while the pointer is on it (the actions of a history
// row): the top pop-up at the child's top-left corner (8 to the left, 16 up), the bottom one 16
// above the child's bottom edge and 8 from the overlay's right edge. Moving the pointer from the
// child into a pop-up keeps them open; leaving both hides them 10 ms later.
class HoverPopup2 : public QWidget {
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

  // Pointer changes on the pop-ups (their own regions report here).
  void setPopupHovered(bool hovered);

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void showPopups();
  void updateHovering();
  void scheduleHide();
  // Whether the pointer is on the child or a pop-up with another widget on top of them there.
  bool isCoveredAtPointer() const;
  void rebuildChild();
  // Closes both entries and clears the hover state, without rebuilding the child. Pop-ups that
  // open again while these close (the pointer is back on the child) are kept.
  void closePopups();

  PopupBuilder topBuilder_;
  PopupBuilder bottomBuilder_;
  ChildBuilder childBuilder_;
  QPointer<QWidget> child_;
  bool childHovered_ = false;
  bool popupHovered_ = false;
  bool hovering_ = false;
  // The hovering flag the child was last built with.
  bool builtHovering_ = false;
  bool destroying_ = false;
  QPointer<OverlayEntry> top_;
  QPointer<OverlayEntry> bottom_;
  runtime::TimerHandle hideTimer_;
};

} // namespace zorpa_components
