/*
 * Implements a box that shows one built child at a time and swaps it on each rebuild. The first
 * build waits until the widget has a parent.
 */
#include "zorpa_utils/data_subject_builder.h"

namespace zorpa_utils::detail {

RebuildingWidget::RebuildingWidget(QWidget *parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
}

RebuildingWidget::~RebuildingWidget() = default;

void RebuildingWidget::showBuilt(QWidget *child) {
  if (QWidget *old = child_.data()) {
    // Deleted later: the old view may be inside one of its own handlers right now.
    layout_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  child_ = child;
  if (child != nullptr) {
    layout_->addWidget(child);
  }
  // Every swap is counted, including one to a null child.
  ++buildCount_;
}

void RebuildingWidget::buildWhenPlaced() {
  // built_ makes this run only once; later reparenting does not trigger another rebuild.
  if (!built_ && parentWidget() != nullptr) {
    built_ = true;
    rebuild();
  }
}

bool RebuildingWidget::event(QEvent *event) {
  // The base handler runs first, so the new parent is already in place when the rebuild runs.
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ParentChange) {
    buildWhenPlaced();
  }
  return handled;
}

} // namespace zorpa_utils::detail
