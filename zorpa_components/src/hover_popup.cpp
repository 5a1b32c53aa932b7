#include "zorpa_components/hover_popup.h"

#include "zorpa_components/overlay.h"

#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zorpa_components {

namespace {
// The pointer region of one pop-up: an area of its owner in the hover tracker.
class PopupRegion : public QWidget {
public:
  explicit PopupRegion(QWidget *content) {
    setObjectName(QStringLiteral("hoverPopupRegion"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
      layout->addWidget(content);
    }
  }
};

// The view whose pop-ups are open: only one at a time.
QPointer<HoverPopup2> &openView() {
  static QPointer<HoverPopup2> view;
  return view;
}
} // namespace

HoverPopup2::HoverPopup2(PopupBuilder top, PopupBuilder bottom, ChildBuilder child, QWidget *parent)
    : QWidget(parent), topBuilder_(std::move(top)), bottomBuilder_(std::move(bottom)),
      childBuilder_(std::move(child)) {
  setObjectName(QStringLiteral("hoverPopup"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuildChild();
  HoverTracker::instance().watch(this, this);
}

HoverPopup2::~HoverPopup2() {
  hideTimer_.cancel();
  destroying_ = true;
  HoverTracker::instance().forget(this);
  // Only the entries are closed: a child builder may look up views that are being destroyed
  // around this one.
  closePopups();
}

HoverPopup2 *HoverPopup2::showing() {
  HoverPopup2 *view = openView();
  return view != nullptr && view->isShowingPopups() ? view : nullptr;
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
  // Right-aligned with the child, inside it (8 from the overlay's edge stuck out of a child
  // with more room beside it), and never past the overlay's edge.
  const int right = std::min(child.x() + child.width(), overlay.width() - 8);
  return {QPoint(right - popup.width(), child.y() + child.height() - 16), popup};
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

void HoverPopup2::setHovering(bool hovering) {
  if (hovering == hovering_) {
    return;
  }
  hovering_ = hovering;
  // A hidden view is built again when it shows (see hideEvent).
  if (isVisible() && !destroying_) {
    rebuildChild();
  }
}

void HoverPopup2::pointerOverChanged(bool over) {
  if (over) {
    hideTimer_.cancel();
    setHovering(true);
    if (!isShowingPopups() && !dismissed_) {
      showPopups();
    }
    return;
  }
  dismissed_ = false;
  setHovering(false);
  scheduleHide();
}

void HoverPopup2::pointerStillOver(bool pointerMoved) {
  if (!isShowingPopups()) {
    dismissed_ = dismissed_ && !pointerMoved;
    if (!dismissed_) {
      showPopups();
    }
    return;
  }
  // The child moved under the pointer (rows above it changed): the pop-ups go with it.
  if (childRectInHost() != placedAt_) {
    placedAt_ = childRectInHost();
    for (OverlayEntry *entry : {top_.data(), bottom_.data()}) {
      if (entry != nullptr) {
        entry->relayout();
      }
    }
  }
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

void HoverPopup2::scheduleHide() {
  hideTimer_.cancel();
  // The delay bridges a gap between the child and a pop-up.
  hideTimer_ = runtime::Clock::current().singleShot(kHideDelay, this, [this] {
    if (!HoverTracker::instance().isOver(this)) {
      hidePopups();
    }
  });
}

QRect HoverPopup2::childRectInHost() const {
  Overlay *overlay = Overlay::of(const_cast<HoverPopup2 *>(this));
  if (overlay == nullptr || overlay->host() == nullptr) {
    return {};
  }
  return {mapTo(overlay->host(), QPoint(0, 0)), size()};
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
  if (HoverPopup2 *other = showing(); other != nullptr && other != this) {
    other->hidePopups();
  }
  openView() = this;
  placedAt_ = childRectInHost();
  QPointer<HoverPopup2> self(this);
  const auto hide = [self] {
    if (self) {
      self->dismissed_ = HoverTracker::instance().isOver(self);
      self->hidePopups();
    }
  };
  // Placed where the child is now, each time the entry is laid out.
  const auto childRect = [self] { return self ? self->placedAt_ : QRect(); };
  if (topBuilder_) {
    OverlayEntryOptions options;
    options.placement = [childRect](const QSize &, const QSize &hint) {
      return topPopupGeometry(childRect(), hint);
    };
    auto *region = new PopupRegion(topBuilder_(this, hide));
    HoverTracker::instance().watch(region, this);
    top_ = overlay->insert(region, std::move(options));
  }
  if (bottomBuilder_) {
    OverlayEntryOptions options;
    options.placement = [childRect](const QSize &area, const QSize &hint) {
      return bottomPopupGeometry(childRect(), area, hint);
    };
    auto *region = new PopupRegion(bottomBuilder_(this, hide));
    HoverTracker::instance().watch(region, this);
    bottom_ = overlay->insert(region, std::move(options));
  }
}

void HoverPopup2::hidePopups() {
  closePopups();
  // The child keeps its hovered look while the pointer is still on it.
  hovering_ = isVisible() && HoverTracker::instance().isOver(this);
  if (builtHovering_ != hovering_ && isVisible()) {
    rebuildChild();
  }
}

void HoverPopup2::closePopups() {
  hideTimer_.cancel();
  const QPointer<OverlayEntry> top = std::exchange(top_, nullptr);
  const QPointer<OverlayEntry> bottom = std::exchange(bottom_, nullptr);
  hovering_ = false;
  if (openView() == this) {
    openView() = nullptr;
  }
  for (const QPointer<OverlayEntry> &entry : {top, bottom}) {
    if (entry) {
      if (entry->content() != nullptr) {
        HoverTracker::instance().unwatch(entry->content(), this);
      }
      entry->close();
    }
  }
}

} // namespace zorpa_components
