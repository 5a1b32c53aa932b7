#pragma once

#include "zorpa_utils/navigator.h"

#include <QCoroTask>

#include <any>
#include <optional>
#include <string>

class QWidget;

namespace engine {
class ServiceRegistry;
}

namespace zorpa_utils {

class Routing {
public:
  // Pushes `page` (ownership passes on) onto the root navigator above `context` and completes
  // with the value the page is closed with: empty when closed without a value or with a value of
  // another type. Throws StateError when no navigator is above `context`.
  template <typename T>
  static QCoro::Task<std::optional<T>> openPage(QWidget *page, QWidget *context) {
    std::any result = co_await pushOnRoot(page, context);
    if (const T *value = std::any_cast<T>(&result)) {
      co_return *value;
    }
    co_return std::nullopt;
  }

  // Opens `url` with the system's default handler (a web address in the default browser) and
  // completes with whether it was opened. Only absolute http, https and mailto addresses are
  // opened; anything else completes with false without reaching the system. Uses the URL opener
  // installed in `services` (default: the global registry); throws StateError when none is.
  static QCoro::Task<bool> launchUrl(std::string url);
  static QCoro::Task<bool> launchUrl(std::string url, engine::ServiceRegistry &services);

  // Whether launchUrl would hand `url` to the system.
  static bool isLaunchableUrl(const std::string &url);

private:
  static QCoro::Task<std::any> pushOnRoot(QWidget *page, QWidget *context);
};

} // namespace zorpa_utils
