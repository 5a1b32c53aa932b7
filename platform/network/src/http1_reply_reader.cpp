/*
 * Parses an HTTP/1 reply incrementally: `feed` takes bytes as they arrive and walks a state
 * machine from head lines to a body framed by Content-Length, by chunks or by the close, then
 * trailer lines. Partial lines collect in `line_` until their LF. One byte budget covers the head
 * and trailer lines; chunk-size lines have their own cap, and the body is bounded by
 * `maxBodyBytes`. Bad framing or an exceeded limit throws NetworkError. `feed` returns true once
 * the state is `done`; `finishAtClose` settles close-framed bodies, and `keepsConnection` decides
 * whether the connection may carry another request.
 */
#include "platform/network/http1_reply_reader.h"
#include "platform/network/request_failures.h"
#include "http_token.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Longest chunk-size line we read (the size and its extensions).
constexpr qsizetype kMaxChunkSizeLine = 1024;

[[noreturn]] void malformed(const std::string &what) {
  throw NetworkError("Malformed reply: " + what);
}

[[noreturn]] void tooLarge() {
  throw NetworkError(kReplyTooLarge);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// RFC 9110, 5.6.2: the characters of a field name.
bool isControl(char c) {
  // Bytes 0x80 and above pass, so non-ASCII text in values and reason phrases is kept.
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7f;
}

// Only SP and HTAB are stripped.
QByteArrayView trimmed(QByteArrayView text) {
  while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
    text = text.sliced(1);
  }
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
    text.chop(1);
  }
  return text;
}

// The comma-separated elements of every field named `name`, trimmed, in order.
std::vector<QByteArray> listElements(const HttpHeaders &headers, const QByteArray &name) {
  // Empty elements are skipped: `gzip, , chunked` gives `gzip` and `chunked`.
  std::vector<QByteArray> elements;
  for (const auto &[field, value] : headers.fields()) {
    if (field.compare(name, Qt::CaseInsensitive) != 0) {
      continue;
    }
    for (const QByteArray &element : value.split(',')) {
      const QByteArrayView item = trimmed(element);
      if (!item.isEmpty()) {
        elements.emplace_back(item.toByteArray());
      }
    }
  }
  return elements;
}

} // namespace

// Limits a line including its line ending. Head and trailer lines share what is left of
// `maxHeadBytes`: with 8192 and 8000 used, the next line may hold 192 bytes. After chunk data only
// CRLF fits.
qsizetype Http1ReplyReader::lineLimit() const {
  switch (state_) {
  case State::chunkSize:
    return kMaxChunkSizeLine;
  case State::chunkDataEnd:
    return 2;
  default:
    return limits_.maxHeadBytes - headBytes_;
  }
}

bool Http1ReplyReader::feed(QByteArrayView bytes) {
  if (!bytes.isEmpty()) {
    started_ = true;
  }
  qsizetype at = 0;
  while (at < bytes.size()) {
    switch (state_) {
    // Bytes after a complete reply mark the connection as not reusable.
    case State::done:
      extraBytes_ = true;
      return true;
    case State::lengthBody:
    case State::chunkData: {
      const qsizetype n = static_cast<qsizetype>(std::min<qint64>(remaining_, bytes.size() - at));
      appendBody(bytes.sliced(at, n));
      at += n;
      remaining_ -= n;
      if (remaining_ == 0) {
        state_ = state_ == State::lengthBody ? State::done : State::chunkDataEnd;
      }
      break;
    }
    case State::closeBody:
      appendBody(bytes.sliced(at));
      at = bytes.size();
      break;
    case State::head:
    case State::chunkSize:
    case State::chunkDataEnd:
    case State::trailer: {
      const char *start = bytes.data() + at;
      const char *newline =
          static_cast<const char *>(std::memchr(start, '\n', std::size_t(bytes.size() - at)));
      // Without an LF the piece waits in `line_` for a later `feed`.
      const qsizetype end = newline ? (newline - bytes.data()) + 1 : bytes.size();
      // Checked before appending, so `line_` never grows past the limit.
      if (line_.size() + (end - at) > lineLimit()) {
        if (state_ == State::chunkSize || state_ == State::chunkDataEnd) {
          malformed("a chunk is not framed by its size line");
        }
        throw NetworkError(kReplyHeadTooLarge);
      }
      line_.append(bytes.sliced(at, end - at));
      at = end;
      if (newline) {
        QByteArray line = std::exchange(line_, {});
        // Line endings count toward the head budget.
        if (state_ == State::head || state_ == State::trailer) {
          headBytes_ += line.size();
        }
        // A bare LF also ends a line.
        line.chop(1);
        if (line.endsWith('\r')) {
          line.chop(1);
        }
        takeLine(line);
      }
      break;
    }
    }
  }
  return state_ == State::done;
}

// Only a body framed by the close completes here; a short Content-Length or chunked body stays
// incomplete.
bool Http1ReplyReader::finishAtClose() {
  if (state_ == State::closeBody) {
    state_ = State::done;
  }
  return state_ == State::done;
}

// HTTP/1.0 replies, bodies run to the close, chunked replies that also carried Content-Length,
// trailing bytes and `Connection: close` all keep the connection from being reused.
bool Http1ReplyReader::keepsConnection() const {
  if (!isComplete() || !http11_ || !lengthFramed_ || extraBytes_) {
    return false;
  }
  const auto options = listElements(response_.headers, "connection");
  return std::none_of(options.begin(), options.end(), [](const QByteArray &option) {
    return option.compare("close", Qt::CaseInsensitive) == 0;
  });
}

void Http1ReplyReader::takeLine(QByteArrayView line) {
  switch (state_) {
  case State::head:
    if (!statusRead_) {
      readStatusLine(line);
    } else if (line.isEmpty()) {
      endOfHead();
    } else {
      readHeaderField(line);
    }
    return;
  case State::chunkSize:
    readChunkSize(line);
    return;
  case State::chunkDataEnd:
    if (!line.isEmpty()) {
      malformed("a chunk does not end where its size says");
    }
    state_ = State::chunkSize;
    return;
  case State::trailer:
    // Trailer fields are not used; the empty line ends the reply.
    if (line.isEmpty()) {
      state_ = State::done;
    }
    return;
  default:
    return;
  }
}

void Http1ReplyReader::readStatusLine(QByteArrayView line) {
  // HTTP/1.x SP 3DIGIT [SP reason-phrase]
  if (line.size() < 12 || !line.startsWith("HTTP/1.") || (line[7] != '0' && line[7] != '1') ||
      line[8] != ' ' || !isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]) ||
      (line.size() > 12 && line[12] != ' ')) {
    malformed("no HTTP/1 status line");
  }
  const int status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  if (status < 100 || status > 599) {
    malformed("status " + std::to_string(status));
  }
  const QByteArrayView reason = line.size() > 13 ? line.sliced(13) : QByteArrayView();
  if (std::any_of(reason.begin(), reason.end(), isControl)) {
    malformed("a control character in the status line");
  }
  http11_ = line[7] == '1';
  statusRead_ = true;
  response_.statusCode = status;
  response_.reasonPhrase = reason.toByteArray();
}

void Http1ReplyReader::readHeaderField(QByteArrayView line) {
  // Obsolete line folding is rejected, not joined.
  if (line.front() == ' ' || line.front() == '\t') {
    malformed("a folded header field");
  }
  const qsizetype colon = line.indexOf(':');
  // Covers both a missing colon and an empty name.
  if (colon <= 0) {
    malformed("a header line without a field name");
  }
  const QByteArrayView name = line.first(colon);
  if (!std::all_of(name.begin(), name.end(), isTokenChar)) {
    malformed("an invalid header field name");
  }
  const QByteArrayView value = trimmed(line.sliced(colon + 1));
  if (std::any_of(value.begin(), value.end(), isControl)) {
    malformed("a control character in a header field");
  }
  response_.headers.add(name.toByteArray(), value.toByteArray());
}

void Http1ReplyReader::endOfHead() {
  const int status = response_.statusCode;
  // An interim 1xx head is discarded along with its share of the head budget.
  if (status < 200) {
    if (status == 101) {
      malformed("a protocol switch that was not asked for");
    }
    // An interim reply: the final one follows on the same connection.
    response_ = RawHttpResponse{};
    statusRead_ = false;
    headBytes_ = 0;
    return;
  }
  const auto codings = listElements(response_.headers, "transfer-encoding");
  const auto lengths = listElements(response_.headers, "content-length");
  // HEAD, 204 and 304 replies end at the head, so the connection stays reusable.
  if (body_ == Body::none || status == 204 || status == 304) {
    lengthFramed_ = true;
    state_ = State::done;
    return;
  }
  // Transfer-Encoding wins over Content-Length.
  if (!codings.empty()) {
    if (codings.back().compare("chunked", Qt::CaseInsensitive) != 0) {
      // Another coding last: the body runs to the close (RFC 9112, 6.3).
      state_ = State::closeBody;
      return;
    }
    // With a Content-Length beside it, the chunks frame the body but the connection is not
    // trusted with another request.
    lengthFramed_ = lengths.empty();
    state_ = State::chunkSize;
    return;
  }
  if (lengths.empty()) {
    state_ = State::closeBody;
    return;
  }
  const QByteArray &length = lengths.front();
  // At most 18 digits keeps `toLongLong` from overflowing. Every element must match the first: `5,
  // 5` gives 5, `5, 6` is malformed.
  const bool valid = length.size() <= 18 && std::all_of(length.begin(), length.end(), isDigit) &&
                     std::all_of(lengths.begin(), lengths.end(),
                                 [&](const QByteArray &other) { return other == length; });
  if (!valid) {
    malformed("an invalid Content-Length");
  }
  remaining_ = length.toLongLong();
  if (remaining_ > limits_.maxBodyBytes) {
    tooLarge();
  }
  lengthFramed_ = true;
  state_ = remaining_ == 0 ? State::done : State::lengthBody;
}

void Http1ReplyReader::readChunkSize(QByteArrayView line) {
  // Extensions after `;` are ignored: `1a;x=y` gives 26. At most 15 hex digits fits qint64.
  const qsizetype extensions = line.indexOf(';');
  const QByteArrayView digits = trimmed(extensions < 0 ? line : line.first(extensions));
  const auto isHex = [](char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (digits.isEmpty() || digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), isHex)) {
    malformed("an invalid chunk size");
  }
  bool ok = false;
  const qint64 size = digits.toByteArray().toLongLong(&ok, 16);
  if (!ok) {
    malformed("an invalid chunk size");
  }
  // Checked against what is left of the body budget before any chunk data is read.
  if (size > limits_.maxBodyBytes - response_.body.size()) {
    tooLarge();
  }
  if (size == 0) {
    state_ = State::trailer;
    return;
  }
  remaining_ = size;
  state_ = State::chunkData;
}

void Http1ReplyReader::appendBody(QByteArrayView bytes) {
  // Every piece is checked, so bodies framed by the close are capped as well.
  if (bytes.size() > limits_.maxBodyBytes - response_.body.size()) {
    tooLarge();
  }
  response_.body.append(bytes);
}

} // namespace platform
