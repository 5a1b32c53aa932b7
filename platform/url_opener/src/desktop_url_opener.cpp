/*
 * Passes the address to QDesktopServices and completes with its answer.
 */
#include "platform/url_opener/url_opener_platform.h"

#include <QDesktopServices>

namespace platform {

QCoro::Task<bool> DesktopUrlOpener::openUrl(QUrl url) {
  co_return QDesktopServices::openUrl(url);
}

} // namespace platform
