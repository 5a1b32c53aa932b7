#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// HTTP header fields in the order they were added. Names compare case-insensitively, except
// where a method says "exactly".
class HttpHeaders {
public:
  using Field = std::pair<QByteArray, QByteArray>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

  // The first value of `name`, or none.
  std::optional<QByteArray> value(const QByteArray &name) const;
  bool contains(const QByteArray &name) const { return value(name).has_value(); }
  // True when a field is named exactly `name` (same letter case).
  bool containsExactly(const QByteArray &name) const;
  // Replaces every field of `name` by one field with `value` (at the place of the first one).
  void set(const QByteArray &name, const QByteArray &value);
  void add(const QByteArray &name, const QByteArray &value) { fields_.emplace_back(name, value); }
  // Removes every field of `name`.
  void remove(const QByteArray &name);

  const std::vector<Field> &fields() const { return fields_; }
  bool operator==(const HttpHeaders &) const = default;

private:
  std::vector<Field> fields_;
};

// One request as it is sent.
struct HttpRequest {
  QByteArray method;
  // The full address.
  QString url;
  HttpHeaders headers;
  std::optional<QByteArray> body;
};

// A reply that arrived with an HTTP status (any status, errors included).
struct RawHttpResponse {
  int statusCode = 0;
  QByteArray reasonPhrase;
  HttpHeaders headers;
  QByteArray body;
};

// Which bound or rule a request without a reply ran into, for callers that say it in words of
// their own; `other` for everything the connection reports (refused, dropped, malformed, TLS).
enum class NetworkFailure {
  other,
  replyTooLarge,
  replyHeadTooLarge,
  idleTimeout,
  deadline,
  redirectNotFollowed,
  tooManyRedirects,
  redirectRefused,
};

// The request got no HTTP reply: refused or dropped connection, time-out, a refused redirect,
// an invalid address, a malformed or oversized reply. what() says which, in the language of the
// interface (see network_language.h); it never holds header values or a proxy's password.
class NetworkError : public std::runtime_error {
public:
  explicit NetworkError(const std::string &what, NetworkFailure kind = NetworkFailure::other)
      : std::runtime_error(what), kind_(kind) {}

  NetworkFailure kind() const { return kind_; }

private:
  NetworkFailure kind_;
};

} // namespace platform
