/*
 * Implements pushing a page onto the outermost navigator and opening a URL through the registered
 * URL opener, but only after checking that the URL is launchable.
 */
#include "zorpa_utils/routing.h"

#include "zorpa_utils/errors.h"

#include "engine/service_registry.h"
#include "platform/url_opener/url_opener_platform.h"

#include <QUrl>
#include <QWidget>

#include <memory>

namespace zorpa_utils {

QCoro::Task<std::any> Routing::pushOnRoot(QWidget *page, QWidget *context) {
  Navigator *navigator = Navigator::rootOf(context);
  if (navigator == nullptr) {
    // The page was passed in with ownership, so it is deleted before the throw instead of being
    // left with no owner.
    delete page;
    throw StateError("No navigator above the view that asked to open a page");
  }
  co_return co_await navigator->pushPage(page);
}

bool Routing::isLaunchableUrl(const std::string &url) {
  // StrictMode rejects loosely formed text instead of repairing it, so such input is invalid and
  // is never launched.
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative()) {
    return false;
  }
  const QString scheme = parsed.scheme().toLower();
  if (scheme == "mailto") {
    // A mailto address has no host. "mailto:a@b" passes because its path is not empty, while a
    // bare "mailto:" fails.
    return !parsed.path().isEmpty();
  }
  return (scheme == "http" || scheme == "https") && !parsed.host().isEmpty();
}

QCoro::Task<bool> Routing::launchUrl(std::string url) {
  co_return co_await launchUrl(std::move(url), engine::ServiceRegistry::global());
}

QCoro::Task<bool> Routing::launchUrl(std::string url, engine::ServiceRegistry &services) {
  auto opener = services.find<platform::UrlOpenerPlatform>();
  // The opener is required even for a URL that will be refused, so a missing registration shows up
  // on the first call.
  if (!opener) {
    throw StateError("The URL opener platform instance must be set: no URL opener is registered.");
  }
  if (!isLaunchableUrl(url)) {
    co_return false;
  }
  co_return co_await opener->openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

} // namespace zorpa_utils
