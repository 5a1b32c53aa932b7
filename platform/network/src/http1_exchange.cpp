/*
 * Runs one request and its reply over one socket, watched by two single-shot timers: `idle_`,
 * restarted by each connect, write and read, and `deadline_`, set once from the request deadline.
 * `start` wires the socket's signals, then sends at once on an already connected socket, or
 * connects (with a TLS handshake when encrypted) and sends afterwards. Incoming bytes feed an
 * Http1ReplyReader until it reports a complete reply; close and error signals end in success or
 * `fail`. Every ending passes through `finish`, which sets `finished_`, stops both timers and
 * queues `finished`; the guards on `finished_` make later signals no-ops.
 */
#include "http1_exchange.h"
#include "platform/network/request_failures.h"

#include <QMetaObject>
#include <QSslSocket>

namespace platform {

// The deadline interval is the time left at construction; a deadline already past gives zero, so
// it fires just after `start`.
Http1Exchange::Http1Exchange(QAbstractSocket *socket, QByteArray request,
                             std::chrono::milliseconds timeout, RequestDeadline deadline,
                             Http1ReplyReader::Limits limits, Http1ReplyReader::Body body)
    : socket_(socket), request_(std::move(request)), timeout_(timeout), reader_(limits, body) {
  socket_->setParent(this);
  idle_.setSingleShot(true);
  idle_.setInterval(timeout_);
  connect(&idle_, &QTimer::timeout, this, [this] { fail(idleTimeoutFailure(timeout_)); });
  deadline_.setSingleShot(true);
  deadline_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline.ends.remainingTimeAsDuration()));
  connect(&deadline_, &QTimer::timeout, this,
          [this, total = deadline.total] { fail(deadlineFailure(total)); });
}

// A socket taken by `takeReusableSocket` is null here; otherwise its handlers are cut first so the
// abort's disconnect does not reach `closed` during destruction.
Http1Exchange::~Http1Exchange() {
  if (socket_) {
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
  }
}

void Http1Exchange::start(const Target &target) {
  connect(socket_, &QAbstractSocket::readyRead, this, &Http1Exchange::readReply);
  connect(socket_, &QAbstractSocket::disconnected, this, &Http1Exchange::closed);
  connect(socket_, &QAbstractSocket::errorOccurred, this, &Http1Exchange::socketError);
  // Written bytes count as progress, so a slow upload alone does not trip the idle timer.
  connect(socket_, &QAbstractSocket::bytesWritten, this, &Http1Exchange::progressed);
  idle_.start();
  deadline_.start();
  if (socket_->state() == QAbstractSocket::ConnectedState) {
    sendRequest();
    return;
  }
  // `sendRequest` waits for `encrypted`, so nothing is written before the handshake completes.
  if (auto *tls = qobject_cast<QSslSocket *>(socket_); tls && target.encrypted) {
    connect(tls, &QAbstractSocket::connected, this, &Http1Exchange::connected);
    connect(tls, &QSslSocket::encrypted, this, &Http1Exchange::sendRequest);
    connect(tls, &QSslSocket::encryptedBytesWritten, this, &Http1Exchange::progressed);
    tls->connectToHostEncrypted(target.host, target.port);
  } else {
    connect(socket_, &QAbstractSocket::connected, this, [this] {
      connected();
      sendRequest();
    });
    socket_->connectToHost(target.host, target.port);
  }
}

// Any unread or unwritten byte, TLS buffer included, would mix into the next exchange, so such a
// socket is not handed out.
QAbstractSocket *Http1Exchange::takeReusableSocket() {
  if (!socket_ || !response_ || !reader_.keepsConnection() ||
      socket_->state() != QAbstractSocket::ConnectedState || socket_->bytesAvailable() > 0 ||
      socket_->bytesToWrite() > 0) {
    return nullptr;
  }
  if (auto *tls = qobject_cast<QSslSocket *>(socket_); tls && tls->encryptedBytesToWrite() > 0) {
    return nullptr;
  }
  // Cut and unparented so the exchange neither reacts to the pool's socket nor deletes it.
  QObject::disconnect(socket_, nullptr, this, nullptr);
  QAbstractSocket *socket = std::exchange(socket_, nullptr);
  socket->setParent(nullptr);
  return socket;
}

void Http1Exchange::connected() {
  progressed();
  // Each write goes out at once; the request is written whole, so no small segment is sent
  // ahead of a larger one.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void Http1Exchange::sendRequest() {
  // The guard keeps a second trigger, or one after failure, from writing the request again.
  if (finished_ || sent_) {
    return;
  }
  progressed();
  sent_ = true;
  // Any count other than the whole request, including -1 on error, counts as failure.
  if (socket_->write(request_) != request_.size()) {
    fail("Network error: " + socket_->errorString().toStdString());
  }
}

void Http1Exchange::readReply() {
  if (finished_) {
    return;
  }
  progressed();
  const QByteArray bytes = socket_->readAll();
  // The reader throws NetworkError on malformed framing or exceeded limits; this turns it into a
  // failure.
  try {
    if (reader_.feed(bytes)) {
      succeed();
    }
  } catch (const NetworkError &error) {
    fail(error.what());
  }
}

void Http1Exchange::closed() {
  if (finished_) {
    return;
  }
  // Bytes buffered with the close may complete the reply, so they are read first.
  readReply();
  if (finished_) {
    return;
  }
  if (sent_ && reader_.finishAtClose()) {
    succeed();
    return;
  }
  // Only a close after sending and before any reply byte sets this; the pool decides on resending
  // from it.
  closedUnanswered_ = sent_ && !reader_.hasStarted();
  fail(kConnectionClosedUnanswered);
}

void Http1Exchange::socketError(QAbstractSocket::SocketError error) {
  // Treated as a close so a body that runs to the close can still succeed.
  if (error == QAbstractSocket::RemoteHostClosedError) {
    closed();
    return;
  }
  fail("Network error: " + socket_->errorString().toStdString());
}

void Http1Exchange::succeed() {
  response_ = reader_.response();
  finish();
}

void Http1Exchange::fail(std::string failure) {
  if (finished_) {
    return;
  }
  failure_ = std::move(failure);
  finish();
  // Nothing more of a failed reply is read: the connection closes now rather than with the
  // exchange, so a server that goes on sending fills no buffer in the meantime.
  QObject::disconnect(socket_, nullptr, this, nullptr);
  socket_->abort();
}

void Http1Exchange::finish() {
  finished_ = true;
  idle_.stop();
  deadline_.stop();
  // Queued, so `finished` never fires inside `start` or a socket handler that still uses the
  // exchange.
  QMetaObject::invokeMethod(this, &Http1Exchange::finished, Qt::QueuedConnection);
}

// Only the idle timer restarts; the deadline keeps running however steadily bytes move.
void Http1Exchange::progressed() {
  if (!finished_) {
    idle_.start();
  }
}

} // namespace platform
