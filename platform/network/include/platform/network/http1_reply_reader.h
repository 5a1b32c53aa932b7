#pragma once

#include "platform/network/http_types.h"

#include <QByteArray>
#include <QByteArrayView>

namespace platform {

// Reads one HTTP/1.x reply from the bytes of a connection as they arrive, in pieces of any size.
// Interim replies (1xx) are skipped. The body is framed by chunks, by Content-Length, or runs to
// the close of the connection. A reply that is malformed or exceeds the limits is refused with a
// NetworkError as soon as it shows, before more of it is kept.
class Http1ReplyReader {
public:
  struct Limits {
    // The status line and the header fields (and the trailer fields of a chunked body).
    qsizetype maxHeadBytes = 64 * 1024;
    qsizetype maxBodyBytes = 16 * 1024 * 1024;
  };

  // Whether the reply may carry a body: the reply to a HEAD request has none, whatever its
  // Content-Length says.
  enum class Body { asFramed, none };

  explicit Http1ReplyReader(Limits limits, Body body = Body::asFramed)
      : limits_(limits), body_(body) {}
  Http1ReplyReader() : Http1ReplyReader(Limits{}) {}

  // Takes the next bytes of the connection; true once the reply is complete. Bytes after the end
  // of the reply are not read (see `hasExtraBytes`).
  bool feed(QByteArrayView bytes);
  // The connection has closed: completes a body that runs to the close. True when the reply is
  // complete.
  bool finishAtClose();

  bool isComplete() const { return state_ == State::done; }
  // True once any byte of a reply has arrived.
  bool hasStarted() const { return started_; }
  // True when the peer sent bytes beyond the end of the reply.
  bool hasExtraBytes() const { return extraBytes_; }
  // True when the connection may carry the next request: HTTP/1.1 without "Connection: close",
  // a body of known length, and nothing beyond the reply.
  bool keepsConnection() const;
  // The reply; complete once `isComplete`.
  const RawHttpResponse &response() const { return response_; }

private:
  enum class State {
    head,
    lengthBody,
    chunkSize,
    chunkData,
    chunkDataEnd,
    trailer,
    closeBody,
    done
  };

  void takeLine(QByteArrayView line);
  void readStatusLine(QByteArrayView line);
  void readHeaderField(QByteArrayView line);
  void endOfHead();
  void readChunkSize(QByteArrayView line);
  void appendBody(QByteArrayView bytes);
  qsizetype lineLimit() const;

  Limits limits_;
  Body body_;
  State state_ = State::head;
  RawHttpResponse response_;
  // The part of a line that has arrived so far, and the head's size so far.
  QByteArray line_;
  qsizetype headBytes_ = 0;
  bool statusRead_ = false;
  bool http11_ = false;
  bool started_ = false;
  bool extraBytes_ = false;
  bool lengthFramed_ = false;
  // Bytes still to come of a Content-Length body or of the current chunk.
  qint64 remaining_ = 0;
};

} // namespace platform
