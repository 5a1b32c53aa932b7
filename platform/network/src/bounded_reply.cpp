#include "platform/network/bounded_reply.h"

#include "runtime/next_turn.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <memory>

namespace platform {

namespace {

// What Qt may hold of a reply before the reader takes it: Qt stops reading the connection while
// this much waits unread. Each window costs a round trip between Qt's network thread and this
// one, which a loaded machine makes slow: 2 MiB takes a 16 MiB reply in eight.
constexpr qint64 kReplyBufferBytes = 2 * 1024 * 1024;

int statusOf(const QNetworkReply &reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

// The state of one reading, shared with the reply's signal handlers (outside the anonymous
// namespace: the coroutine's frame holds it).
struct BoundedReading {
  QNetworkReply *reply;
  qint64 maxBodyBytes;
  BoundedReply result;
  int redirects = 0;

  void stop(ReplyFailure failure) {
    if (result.failure != ReplyFailure::none) {
      return;
    }
    result.failure = failure;
    if (!reply->isFinished()) {
      reply->abort();
    }
  }

  void checkAnnouncedLength() {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBodyBytes) {
      stop(ReplyFailure::tooLarge);
    }
  }

  void take() {
    if (result.failure != ReplyFailure::none || !reply->isOpen()) {
      return;
    }
    // One byte past the bound is enough to know that the reply is too large.
    const QByteArray bytes = reply->read(maxBodyBytes + 1 - result.body.size());
    result.body += bytes;
    if (result.body.size() > maxBodyBytes) {
      result.body.truncate(maxBodyBytes);
      stop(ReplyFailure::tooLarge);
    }
  }
};

QCoro::Task<BoundedReply> readBounded(QNetworkReply *reply, ReplyBounds bounds) {
  auto reading = std::make_shared<BoundedReading>(BoundedReading{reply, bounds.maxBodyBytes, {}});
  reply->setReadBufferSize(std::min(bounds.maxBodyBytes + 1, kReplyBufferBytes));

  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setInterval(bounds.deadline);
  const std::array connections = {
      QObject::connect(&deadline, &QTimer::timeout, reply,
                       [reading] { reading->stop(ReplyFailure::deadlinePassed); }),
      QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                       [reading] { reading->checkAnnouncedLength(); }),
      QObject::connect(reply, &QIODevice::readyRead, reply, [reading] { reading->take(); }),
      QObject::connect(reply, &QNetworkReply::redirected, reply,
                       [reading] { ++reading->redirects; }),
  };
  if (!reply->isFinished()) {
    deadline.start();
    co_await reply;
    // The reply may have finished inside one of its own signals or the deadline's (an abort
    // finishes it at once). Go on from the event loop, so that neither this frame, which owns
    // the timer, nor a caller that deletes the reply ends an object whose signal is still
    // being delivered.
    co_await runtime::nextTurn();
  }
  deadline.stop();
  for (const QMetaObject::Connection &connection : connections) {
    QObject::disconnect(connection);
  }
  if (reading->result.failure == ReplyFailure::none) {
    reading->checkAnnouncedLength();
  }
  reading->take();
  BoundedReply result = std::move(reading->result);
  if (result.failure == ReplyFailure::none) {
    const int status = statusOf(*reply);
    // With the user-verified redirect policy, Qt 6.4 ends a redirect loop without an error, on an
    // interim status (100) that no finished reply can have.
    // Under load it ends one on the last redirect's own 3xx instead. Either way a reply that
    // followed redirects and still stands on an interim or redirect status was stopped by them.
    const bool loopEnded = reading->redirects > 0 && reply->error() == QNetworkReply::NoError &&
                           status > 0 && (status < 200 || (status >= 300 && status < 400));
    if (reply->error() == QNetworkReply::TooManyRedirectsError || loopEnded) {
      result.failure = ReplyFailure::tooManyRedirects;
    } else if (reply->error() == QNetworkReply::ProtocolUnknownError && status >= 300 &&
               status < 400) {
      result.failure = ReplyFailure::redirectNotFollowed;
    }
  }
  co_return result;
}

} // namespace platform
