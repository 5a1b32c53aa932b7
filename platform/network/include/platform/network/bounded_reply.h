#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>

#include <chrono>

namespace platform {

struct ReplyBounds {
  // The most body bytes taken; a reply that announces or sends more is aborted.
  qint64 maxBodyBytes = 0;
  // The reply must have finished this long after the reading starts, however steadily its
  // bytes keep coming (the idle time-out of the request is separate).
  std::chrono::milliseconds deadline{0};
};

// What ended a reply that the bounds or its redirects cut short. Qt reports the two redirect
// failures with the status of the redirect reply, which would read as if the server had
// answered with it. Other failures (refused, dropped, idle time-out, TLS) are the reply's error.
enum class ReplyFailure {
  none,
  tooLarge,
  deadlinePassed,
  // A redirect to an address Qt does not follow (another scheme such as file://, no Location).
  redirectNotFollowed,
  tooManyRedirects,
};

struct BoundedReply {
  ReplyFailure failure = ReplyFailure::none;
  // The body read so far; the whole body when `failure` is none.
  QByteArray body;
};

// Reads `reply` from now until it finishes, taking its body as it arrives (not waiting for the
// download progress, which Qt does not report for a chunked reply), and aborts it at once when
// it passes a bound. The reply's own buffer is limited too, so an endless reply never holds
// more than the bound in memory. The reply's status and headers stay readable afterwards.
// `reply` must outlive the reading. Main thread only.
QCoro::Task<BoundedReply> readBounded(QNetworkReply *reply, ReplyBounds bounds);

} // namespace platform
