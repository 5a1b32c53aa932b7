#include "zorpa_components/hover_popup.h"

#include "zorpa_components/overlay.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QVBoxLayout>

#include <utility>

namespace zorpa_components {

namespace {
// The pointer region of one pop-up: it reports entering and leaving to its owner.
class PopupRegion : public QWidget {
public:
  PopupRegion(HoverPopup2 *owner, QWidget *content) : owner_(owner) {
    setObjectName(QStringLiteral("hoverPopupRegion"));
    setAttribute(Qt::WA_Hover);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
      layout->addWidget(content);
    }
  }

protected:
  void enterEvent(QEnterEvent *event) override {
    if (owner_) {
      owner_->setPopupHovered(true);
    }
    QWidget::enterEvent(event);
  }
  void leaveEvent(QEvent *event) override {
    if (owner_) {
      owner_->setPopupHovered(false);
    }
    QWidget::leaveEvent(event);
  }

private:
  QPointer<HoverPopup2> owner_;
};
} // namespace

HoverPopup2::HoverPopup2(PopupBuilder top, PopupBuilder bottom, ChildBuilder child, QWidget *parent)
    : QWidget(parent), topBuilder_(std::move(top)), bottomBuilder_(std::move(bottom)),
      childBuilder_(std::move(child)) {
  setObjectName(QStringLiteral("hoverPopup"));
  setAttribute(Qt::WA_Hover);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuildChild();
}

HoverPopup2::~HoverPopup2() {
  hideTimer_.cancel();
  destroying_ = true;
  // Only the entries are closed: a child builder may look up views that are being destroyed
  // around this one.
  closePopups();
}

bool HoverPopup2::isShowingPopups() const {
  return (top_ && top_->isOpen()) || (bottom_ && bottom_->isOpen());
}

QWidget *HoverPopup2::topPopup() const {
  return top_ && top_->isOpen() ? top_->content() : nullptr;
}

QWidget *HoverPopup2::bottomPopup() const {
  return bottom_ && bottom_->isOpen() ? bottom_->content() : nullptr;
}

QRect HoverPopup2::topPopupGeometry(const QRect &child, const QSize &popup) {
  return {QPoint(child.x() - 8, child.y() - 16), popup};
}

QRect HoverPopup2::bottomPopupGeometry(const QRect &child, const QSize &overlay,
                                       const QSize &popup) {
  return {QPoint(overlay.width() - 8 - popup.width(), child.y() + child.height() - 16), popup};
}

void HoverPopup2::rebuildChild() {
  if (child_) {
    layout()->removeWidget(child_);
    child_->hide();
    child_->deleteLater();
  }
  builtHovering_ = hovering_;
  child_ = childBuilder_ ? childBuilder_(this, hovering_) : nullptr;
  if (child_) {
    layout()->addWidget(child_);
    child_->show();
  }
}

void HoverPopup2::updateHovering() {
  const bool hovering = childHovered_ || popupHovered_;
  if (hovering == hovering_) {
    return;
  }
  hovering_ = hovering;
  rebuildChild();
}

void HoverPopup2::enterEvent(QEnterEvent *event) {
  childHovered_ = true;
  updateHovering();
  if (!isShowingPopups()) {
    showPopups();
  }
  QWidget::enterEvent(event);
}

void HoverPopup2::leaveEvent(QEvent *event) {
  childHovered_ = false;
  updateHovering();
  scheduleHide();
  QWidget::leaveEvent(event);
}

void HoverPopup2::hideEvent(QHideEvent *event) {
  // A view is also hidden while its parents are destroyed (their providers among them), so the
  // child is not rebuilt here; it is when the view shows again.
  closePopups();
  QWidget::hideEvent(event);
}

void HoverPopup2::showEvent(QShowEvent *event) {
  if (builtHovering_ != hovering_) {
    rebuildChild();
  }
  QWidget::showEvent(event);
}

void HoverPopup2::setPopupHovered(bool hovered) {
  popupHovered_ = hovered;
  updateHovering();
  if (!hovered) {
    scheduleHide();
  }
}

void HoverPopup2::scheduleHide() {
  hideTimer_.cancel();
  hideTimer_ = runtime::Clock::current().singleShot(kHideDelay, this, [this] {
    if ((!childHovered_ && !popupHovered_) || isCoveredAtPointer()) {
      hidePopups();
    }
  });
}

bool HoverPopup2::isCoveredAtPointer() const {
  // Qt does not pair every enter with a leave when widgets appear and go under a still pointer
  // (a pop-up shown under it, then a modal barrier over everything), so a pop-up can keep a
  // stale "hovered". The widget under the pointer settles it: where the pointer is on the child
  // or a pop-up, another widget there (a barrier, a page above) means neither is hovered.
  const QPoint pointer = QCursor::pos();
  QWidget *under = QApplication::widgetAt(pointer);
  if (under == nullptr) {
    return false;
  }
  const QWidget *regions[] = {this, top_ ? top_->content() : nullptr,
                              bottom_ ? bottom_->content() : nullptr};
  bool onOurs = false;
  for (const QWidget *region : regions) {
    if (region == nullptr) {
      continue;
    }
    if (region == under || region->isAncestorOf(under)) {
      return false;
    }
    onOurs = onOurs || region->rect().contains(region->mapFromGlobal(pointer));
  }
  return onOurs;
}

void HoverPopup2::showPopups() {
  // A hidden or dying view cannot be under the pointer: nothing would close what it opened.
  if (destroying_ || !isVisible()) {
    return;
  }
  Overlay *overlay = Overlay::of(this);
  if (overlay == nullptr || overlay->host() == nullptr) {
    return;
  }
  // Measured once: the pop-ups keep this place even if the child moves.
  const QRect child(mapTo(overlay->host(), QPoint(0, 0)), size());
  QPointer<HoverPopup2> self(this);
  const auto hide = [self] {
    if (self) {
      self->hidePopups();
    }
  };
  if (topBuilder_) {
    OverlayEntryOptions options;
    options.placement = [child](const QSize &, const QSize &hint) {
      return topPopupGeometry(child, hint);
    };
    top_ = overlay->insert(new PopupRegion(this, topBuilder_(this, hide)), std::move(options));
  }
  if (bottomBuilder_) {
    OverlayEntryOptions options;
    options.placement = [child](const QSize &area, const QSize &hint) {
      return bottomPopupGeometry(child, area, hint);
    };
    bottom_ =
        overlay->insert(new PopupRegion(this, bottomBuilder_(this, hide)), std::move(options));
  }
}

void HoverPopup2::hidePopups() {
  closePopups();
  if (builtHovering_ != hovering_ && isVisible()) {
    rebuildChild();
  }
}

void HoverPopup2::closePopups() {
  // The state is cleared before the entries close: hiding a pop-up under the pointer makes Qt
  // send the pointer's enter to the child at once, which opens a new pair. That pair is the one
  // kept here and closed by the next hide, never lost while still on screen.
  const QPointer<OverlayEntry> top = std::exchange(top_, nullptr);
  const QPointer<OverlayEntry> bottom = std::exchange(bottom_, nullptr);
  childHovered_ = false;
  popupHovered_ = false;
  hovering_ = false;
  for (const QPointer<OverlayEntry> &entry : {top, bottom}) {
    if (entry) {
      entry->close();
    }
  }
}

} // namespace zorpa_components
