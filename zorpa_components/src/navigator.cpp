/*
 * Keeps a stack of pages in a QStackedLayout above a root page, plus a parallel list of routes in
 * routes_. Each route is either a pushed page or an overlay entry, and each carries an
 * AsyncResult. pushPage and pushOverlayRoute return coroutine tasks that finish with the value
 * given to pop (or to the entry's close), so callers can await what a page returns. pop takes the
 * last live route. For an overlay it closes the entry; for a page it removes the page, completes
 * the route's result and shows the next page below. The destructor completes every remaining
 * route's result with an empty value.
 */
#include "zorpa_components/navigator.h"

#include <QResizeEvent>
#include <QStackedLayout>

namespace zorpa_components {

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigator"));
  pages_ = new QWidget(this);
  pages_->setObjectName(QStringLiteral("navigatorPages"));
  stack_ = new QStackedLayout(pages_);
  stack_->setContentsMargins(0, 0, 0, 0);
  // The navigator itself hosts the overlay, so entries float over the whole navigator, above
  // pages_.
  overlay_ = new Overlay(this);
}

Navigator::~Navigator() {
  for (Route &route : routes_) {
    route.result->complete({});
  }
}

void Navigator::resizeEvent(QResizeEvent *event) {
  // No layout manages pages_, so it is stretched to the full size here by hand.
  pages_->setGeometry(QRect(QPoint(0, 0), event->size()));
  QWidget::resizeEvent(event);
}

void Navigator::setRootPage(QWidget *page) {
  // The old root is removed from the stack and deleted on a later event-loop turn.
  if (rootPage_) {
    stack_->removeWidget(rootPage_);
    rootPage_->deleteLater();
  }
  rootPage_ = page;
  stack_->insertWidget(0, page);
  // Inserting at index 0 keeps the root under any pushed pages. It only becomes current when it is
  // alone on the stack or already current, so a pushed top page stays visible.
  if (currentPage() == page || pageCount() == 1) {
    stack_->setCurrentWidget(page);
  }
}

QCoro::Task<std::any> Navigator::pushPage(QWidget *page) {
  // Set up outside the coroutine's own locals: the route only lives in routes_.
  std::shared_ptr<AsyncResult> result = addPageRoute(page);
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  page->setFocus(Qt::OtherFocusReason);
  emit routesChanged();
  // Resumes when pop completes this route's result, or with an empty value when the navigator is
  // destroyed.
  auto awaited = co_await result->wait();
  co_return awaited;
}

QCoro::Task<std::any> Navigator::pushNamed(const QString &name) {
  QWidget *page = routeGenerator_ ? routeGenerator_(name) : nullptr;
  if (page == nullptr) {
    // An unknown name, or no generator at all, finishes at once with an empty value and pushes
    // nothing.
    co_return std::any{};
  }
  auto awaited = co_await pushPage(page);
  co_return awaited;
}

QCoro::Task<std::any> Navigator::pushOverlayRoute(QWidget *content, OverlayEntryOptions options) {
  // Overlay routes are always modal: the barrier is forced on whatever the caller asked for.
  options.barrier = true;
  OverlayEntry *entry = overlay_->insert(content, std::move(options));
  addOverlayRoute(entry);
  // Closing the entry by any path (barrier, Escape, pop) ends the route with its value.
  connect(entry, &OverlayEntry::closed, this, [this] { dropClosedRoutes(); });
  emit routesChanged();
  // This awaits the entry's own result, not the route's AsyncResult.
  auto awaited = co_await entry->result();
  co_return awaited;
}

std::shared_ptr<AsyncResult> Navigator::addPageRoute(QWidget *page) {
  Route route;
  route.page = page;
  route.result = AsyncResult::create();
  routes_.push_back(route);
  return route.result;
}

void Navigator::addOverlayRoute(OverlayEntry *entry) {
  Route route;
  route.entry = entry;
  route.result = AsyncResult::create();
  routes_.push_back(route);
}

OverlayEntry *Navigator::overlayRouteOf(const QWidget *content) const {
  for (const Route &route : routes_) {
    // Only open entries match; the earliest matching route wins.
    if (route.entry && route.entry->isOpen() && route.entry->content() == content) {
      return route.entry.data();
    }
  }
  return nullptr;
}

void Navigator::pop(std::any result) {
  // Closed overlay routes are pruned first, so pop acts on a live route and not on one already
  // dismissed.
  dropClosedRoutes();
  if (routes_.empty()) {
    return;
  }
  Route route = routes_.back();
  routes_.pop_back();
  if (route.entry) {
    // The entry completes its own result with `result`, which resumes the awaiting
    // pushOverlayRoute.
    route.entry->close(std::move(result));
  } else {
    if (route.page) {
      stack_->removeWidget(route.page);
      // Hiding makes the page disappear now, even though deletion waits for the event loop.
      route.page->hide();
      route.page->deleteLater();
    }
    route.result->complete(std::move(result));
    // The nearest remaining page route becomes current, or the root when none is left.
    showTopPage();
  }
  emit routesChanged();
}

void Navigator::showTopPage() {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (it->page) {
      stack_->setCurrentWidget(it->page);
      return;
    }
  }
  if (rootPage_) {
    stack_->setCurrentWidget(rootPage_);
  }
}

bool Navigator::canPop() const {
  return std::any_of(routes_.begin(), routes_.end(), [](const Route &route) {
    // The root is not a route, so a navigator showing only its root cannot pop.
    return route.page || (route.entry && route.entry->isOpen());
  });
}

QWidget *Navigator::currentPage() const {
  return stack_->currentWidget();
}

int Navigator::pageCount() const {
  return stack_->count();
}

int Navigator::routeCount() const {
  return static_cast<int>(routes_.size());
}

void Navigator::dropClosedRoutes() {
  const auto before = routes_.size();
  routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                               [](const Route &route) {
                                 // Page routes stay until popped; overlay routes are dropped once
                                 // their entry is deleted or closed.
                                 return !route.page && (!route.entry || !route.entry->isOpen());
                               }),
                routes_.end());
  if (before != routes_.size()) {
    emit routesChanged();
  }
}

// Walks up from context itself and returns the nearest Navigator, or null if there is none.
Navigator *Navigator::of(const QWidget *context) {
  for (const QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(widget))) {
      return navigator;
    }
  }
  return nullptr;
}

} // namespace zorpa_components
