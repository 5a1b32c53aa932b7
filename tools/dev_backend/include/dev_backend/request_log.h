#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace dev_backend {

using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// First value of the header `name` (compared without letter case), or none.
std::optional<QByteArray> findHeader(const HeaderList &headers, const QByteArray &name);

// One part of a multipart/form-data body.
struct MultipartPart {
  QByteArray name;
  std::optional<QByteArray> fileName;
  std::optional<QByteArray> contentType;
  HeaderList headers;
  QByteArray data;
};

// Splits a multipart body by the boundary of its content type. Returns none when the content
// type is not multipart or the body is not well formed.
std::optional<std::vector<MultipartPart>> parseMultipart(const QByteArray &contentType,
                                                         const QByteArray &body);

// A request as the development backend received it: headers and parts in arrival order.
struct LoggedRequest {
  QByteArray method;
  QString path;
  // The query without the "?", as sent.
  QByteArray query;
  HeaderList headers;
  // The body as received, when the log keeps it (see DevBackend::Limits); else empty.
  QByteArray body;
  // The size of the body as received, and whether `body` and the parts' data were kept.
  qsizetype bodySize = 0;
  bool bodyKept = true;
  // Filled for multipart/form-data bodies (their data only when the body was kept).
  std::vector<MultipartPart> parts;
  // When the first bytes of the request (its head) arrived, and when the whole request, body
  // included, had arrived: a body that lags behind its head shows between the two.
  std::chrono::steady_clock::time_point headReceived{};
  // When the whole request had arrived, and when its answer was written (none while it waits
  // for a scripted delay, or when the connection was dropped): the backend's own share of a
  // round trip.
  std::chrono::steady_clock::time_point received{};
  std::optional<std::chrono::steady_clock::time_point> answered;
  // Counts the requests of one backend, and goes on across clearLog().
  std::uint64_t serial = 0;

  std::optional<QByteArray> header(const QByteArray &name) const {
    return findHeader(headers, name);
  }
  const MultipartPart *part(const QByteArray &name) const;
};

} // namespace dev_backend
