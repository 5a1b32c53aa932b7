#include "lorvo_server/http_client.h"

#include "platform/network/http_redirects.h"
#include "platform/network/http_transport.h"
#include "platform/network/request_failures.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace lorvo_server {

namespace {

// Redirects an idempotent request follows at most.
constexpr int kMaxRedirects = 50;

// Methods that may be sent again without changing what the server does (RFC 9110, 9.2.2).
bool isIdempotent(const QByteArray &method) {
  static constexpr std::array<const char *, 6> kIdempotent = {"GET",    "HEAD",    "PUT",
                                                              "DELETE", "OPTIONS", "TRACE"};
  return std::any_of(kIdempotent.begin(), kIdempotent.end(),
                     [&](const char *name) { return method == name; });
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
  return a.scheme() == b.scheme() && a.host() == b.host() &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

std::chrono::milliseconds HttpClientOptions::deadlineFor(qint64 bodyBytes) const {
  return deadline + std::chrono::milliseconds(bodyBytes * 1000 / bodyBytesPerExtraSecond);
}

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {}

QCoro::Task<RawHttpResponse> HttpClient::send(HttpRequest request) const {
  const QUrl url(request.url, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw NetworkError("Invalid request address");
  }
  const auto timeout = options_.timeout;
  const auto deadline = options_.deadlineFor(request.body ? request.body->size() : 0);
  if (!isIdempotent(request.method)) {
    // Sent once, and its redirect is handed back: its body (a password, an upload) goes only to
    // the address the caller chose.
    auto sending = platform::sendHttpRequest(url, std::move(request), timeout, deadline);
    RawHttpResponse response = co_await std::move(sending);
    co_return response;
  }
  // Tokens and passwords must never travel to a host the caller did not address, so no request
  // follows a redirect to another origin.
  platform::RedirectRules rules{kMaxRedirects, sameOrigin, platform::redirectElsewhereFailure};
  auto sending = platform::sendFollowingRedirects(url, std::move(request), timeout, deadline, {},
                                                  std::move(rules));
  RawHttpResponse response = co_await std::move(sending);
  co_return response;
}

} // namespace lorvo_server
