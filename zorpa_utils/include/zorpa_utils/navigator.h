#pragma once

#include <QCoroTask>

#include <any>

class QWidget;

namespace zorpa_utils {

// A page stack that shows full-window pages. The component kit's shells implement it on their
// root widget (a QWidget that also derives from Navigator). Main thread only.
class Navigator {
public:
  virtual ~Navigator() = default;

  // Shows `page` (ownership passes to the navigator) above the current page with the default
  // page transition. Completes when the page is closed, with the value it was closed with (empty
  // when closed without one).
  virtual QCoro::Task<std::any> pushPage(QWidget *page) = 0;
  // Closes the top page with `result`.
  virtual void pop(std::any result = {}) = 0;

  // The outermost navigator among `context` and its ancestors; nullptr when there is none.
  static Navigator *rootOf(QWidget *context);
  // The nearest navigator among `context` and its ancestors; nullptr when there is none.
  static Navigator *nearestOf(QWidget *context);
};

} // namespace zorpa_utils
