/*
 * Sends an HTTP request and follows its redirects one hop at a time, calling sendHttpRequest once
 * per hop. A reply that has a redirect status and a Location header is resolved against the
 * address just requested. It is then checked for scheme and host and against the caller's
 * RedirectRules, and sent again. Any other reply is returned unchanged, and each failed check ends
 * the loop with a NetworkError.
 */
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

QCoro::Task<RawHttpResponse> sendFollowingRedirects(QUrl url, HttpRequest request,
                                                    std::chrono::milliseconds timeout,
                                                    RequestDeadline deadline, ReplyLimits limits,
                                                    RedirectRules rules) {
  // redirects counts the hops already followed. With maxRedirects 2, the third redirect reply
  // meets redirects == 2 and throws, so at most two hops are taken.
  for (int redirects = 0;; ++redirects) {
    QCoro::Task<RawHttpResponse> sending = sendHttpRequest(url, request, timeout, deadline, limits);
    RawHttpResponse response = co_await std::move(sending);
    const std::optional<QByteArray> location = response.headers.value("location");
    // A redirect status without a Location header is handed back like any other reply.
    if (!isRedirect(response.statusCode) || !location) {
      co_return response;
    }
    if (redirects == rules.maxRedirects) {
      throw NetworkError(tooManyRedirectsFailure(), NetworkFailure::tooManyRedirects);
    }
    // A relative Location such as /next resolves against the address just requested, not against
    // the first one.
    QUrl target = url.resolved(QUrl::fromEncoded(*location, QUrl::StrictMode));
    if (!isHttp(target)) {
      throw NetworkError(redirectNotFollowedFailure(), NetworkFailure::redirectNotFollowed);
    }
    if (!rules.follows(url, target)) {
      throw NetworkError(rules.refusal(), NetworkFailure::redirectRefused);
    }
    target.setFragment(QString());
    url = std::move(target);
    request.url = url.toString(QUrl::FullyEncoded);
    // After a 303 the request becomes a GET without a body or content type, and HEAD stays HEAD.
    // After 301, 302, 307 and 308 the method and body are sent again as they were.
    if (response.statusCode == 303 && request.method != "HEAD") {
      request.method = "GET";
      request.body.reset();
      request.headers.remove("content-type");
    }
  }
}

} // namespace platform
