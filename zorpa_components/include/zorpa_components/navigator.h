#pragma once

#include "zorpa_components/async_result.h"
#include "zorpa_components/overlay.h"

#include "zorpa_utils/navigator.h"

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <any>
#include <functional>
#include <memory>
#include <vector>

class QStackedLayout;

namespace zorpa_components {

// A shell's page stack with its in-window overlay. Routes are either pages (full-size, one shown
// at a time) or overlay routes (an overlay entry with a barrier: modals); `pop` closes the
// topmost route of either kind. Main thread only.
class Navigator : public QWidget, public zorpa_utils::Navigator, public OverlayHost {
  Q_OBJECT
public:
  // Builds the page of a named route.
  using RouteGenerator = std::function<QWidget *(const QString &name)>;

  explicit Navigator(QWidget *parent = nullptr);
  ~Navigator() override;

  // The first page; it is never popped. Replaces an earlier root page.
  void setRootPage(QWidget *page);
  void setRouteGenerator(RouteGenerator generator) { routeGenerator_ = std::move(generator); }

  QCoro::Task<std::any> pushPage(QWidget *page) override;
  // Pushes the page that the route generator builds for `name`.
  QCoro::Task<std::any> pushNamed(const QString &name);
  // Shows `content` as a route above the current page, in the overlay with a barrier, and
  // completes with the value the route is popped with.
  QCoro::Task<std::any> pushOverlayRoute(QWidget *content, OverlayEntryOptions options);
  // The entry of an overlay route, to pop exactly that route (nullptr when not an open route).
  OverlayEntry *overlayRouteOf(const QWidget *content) const;

  // Closes the topmost route with `result`; the root page stays.
  void pop(std::any result = {}) override;
  bool canPop() const;

  QWidget *currentPage() const;
  int pageCount() const;
  int routeCount() const;

  Overlay &overlay() override { return *overlay_; }

  // The nearest kit navigator at or above `context`, or nullptr.
  static Navigator *of(const QWidget *context);

signals:
  void routesChanged();

private:
  struct Route {
    QPointer<QWidget> page;       // a page route
    QPointer<OverlayEntry> entry; // an overlay route
    std::shared_ptr<AsyncResult> result;
  };
  void resizeEvent(QResizeEvent *event) override;
  std::shared_ptr<AsyncResult> addPageRoute(QWidget *page);
  void addOverlayRoute(OverlayEntry *entry);
  void dropClosedRoutes();
  void showTopPage();

  QWidget *pages_ = nullptr;
  QStackedLayout *stack_ = nullptr;
  Overlay *overlay_ = nullptr;
  QPointer<QWidget> rootPage_;
  std::vector<Route> routes_;
  RouteGenerator routeGenerator_;
};

} // namespace zorpa_components
