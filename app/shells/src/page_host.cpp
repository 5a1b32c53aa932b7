/*
 * Holds at most one page and runs its one-shot attach callback as soon as it has a parent widget,
 * either at construction or on a later parent change.
 */
#include "shells/page_host.h"

#include <QEvent>
#include <QVBoxLayout>

namespace lorvo_app {

PageHost::PageHost(Attach attach, QWidget *parent) : QWidget(parent), attach_(std::move(attach)) {
  setObjectName(QStringLiteral("pageHost"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  attachWhenPlaced();
}

bool PageHost::event(QEvent *event) {
  if (event->type() == QEvent::ParentChange) {
    attachWhenPlaced();
  }
  return QWidget::event(event);
}

void PageHost::attachWhenPlaced() {
  if (attach_ && parentWidget() != nullptr) {
    // Taken first: attach runs once even when it moves this view again.
    Attach attach = std::move(attach_);
    attach_ = nullptr;
    attach(*this);
  }
}

void PageHost::showPage(const PageFactory &factory) {
  // The old page is deleted before the factory runs. An empty factory or a null result leaves the
  // host empty, and the shown counter still counts it.
  delete page_.data();
  page_ = factory ? factory(this) : nullptr;
  ++pagesShown_;
  if (page_) {
    page_->setParent(this);
    layout()->addWidget(page_);
    page_->show();
  }
}

} // namespace lorvo_app
