/*
 * Records each address asked for and completes with the configured result.
 */
#include "platform/url_opener/url_opener_platform.h"

namespace platform {

QCoro::Task<bool> SimulatedUrlOpener::openUrl(QUrl url) {
  opened_.push_back(url);
  co_return result_;
}

} // namespace platform
