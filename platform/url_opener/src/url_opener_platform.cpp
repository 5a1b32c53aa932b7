/*
 * Defines both openers and chooses between them by the chosen backend. The simulated backend gets
 * a recording SimulatedUrlOpener, and any other backend gets a DesktopUrlOpener.
 */
#include "platform/url_opener/url_opener_platform.h"
#include "platform/backend_choice/backend_choice.h"

#include <QDesktopServices>

#include <cstdlib>
#include <cstring>

namespace platform {

QCoro::Task<bool> DesktopUrlOpener::openUrl(QUrl url) {
  co_return QDesktopServices::openUrl(url);
}

QCoro::Task<bool> SimulatedUrlOpener::openUrl(QUrl url) {
  opened_.push_back(url);
  co_return result_;
}

// Each call makes a new opener that is shared with the caller.
std::shared_ptr<UrlOpenerPlatform> createUrlOpenerPlatform() {
  if (chosenBackend() == BackendKind::Simulated) {
    return std::make_shared<SimulatedUrlOpener>();
  }
  return std::make_shared<DesktopUrlOpener>();
}

} // namespace platform
