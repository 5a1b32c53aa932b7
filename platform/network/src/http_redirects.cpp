#include "platform/network/http_redirects.h"
#include "platform/network/request_failures.h"

namespace platform {

namespace {

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttp(const QUrl &url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

QCoro::Task<RawHttpResponse>
sendFollowingRedirects(std::shared_ptr<Http1ConnectionPool> pool, QUrl url, HttpRequest request,
                       std::chrono::milliseconds timeout, RequestDeadline deadline,
                       Http1ReplyReader::Limits limits, RedirectRules rules) {
  for (int redirects = 0;; ++redirects) {
    QCoro::Task<RawHttpResponse> sending =
        Http1ConnectionPool::send(pool, url, request, timeout, deadline, limits,
                                  Http1ConnectionPool::Resend::onStaleConnection);
    RawHttpResponse response = co_await std::move(sending);
    const std::optional<QByteArray> location = response.headers.value("location");
    if (!isRedirect(response.statusCode) || !location) {
      co_return response;
    }
    if (redirects == rules.maxRedirects) {
      throw NetworkError(kTooManyRedirects);
    }
    QUrl target = url.resolved(QUrl::fromEncoded(*location, QUrl::StrictMode));
    if (!isHttp(target)) {
      throw NetworkError(kRedirectNotFollowed);
    }
    if (!rules.follows(url, target)) {
      throw NetworkError(rules.refusal);
    }
    target.setFragment(QString());
    url = std::move(target);
    request.url = url.toString(QUrl::FullyEncoded);
    if (response.statusCode == 303 && request.method != "HEAD") {
      request.method = "GET";
      request.body.reset();
      request.headers.remove("content-type");
    }
  }
}

} // namespace platform
