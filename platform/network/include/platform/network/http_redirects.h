#pragma once

#include "platform/network/http_transport.h"

#include <functional>
#include <string>

namespace platform {

// Which redirects a request follows.
struct RedirectRules {
  // Redirects followed at most; one more fails the request with kTooManyRedirects.
  int maxRedirects = 0;
  // Whether a redirect from `from` to `to` (both http or https) is followed.
  std::function<bool(const QUrl &from, const QUrl &to)> follows;
  // The failure of a request whose redirect `follows` refuses.
  std::function<std::string()> refusal;
};

// Sends an idempotent request (sendHttpRequest) and follows the redirects of its replies (301, 302,
// 303, 307, 308 with a Location) within `rules`; a 303 turns the request into a GET without a body.
// A redirect to an address that is not http or https fails with kRedirectNotFollowed. The replies
// of all the redirects share the one `deadline`. Besides, it fails as sendHttpRequest does.
QCoro::Task<RawHttpResponse> sendFollowingRedirects(QUrl url, HttpRequest request,
                                                    std::chrono::milliseconds timeout,
                                                    RequestDeadline deadline, ReplyLimits limits,
                                                    RedirectRules rules);

} // namespace platform
