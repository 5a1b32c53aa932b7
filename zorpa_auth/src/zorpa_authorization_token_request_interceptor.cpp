#include "zorpa_auth/zorpa_authorization_token_request_interceptor.h"

#include "zorpa_auth/auth_logging.h"

#include <QUrl>

namespace zorpa_auth {

namespace {
bool isSignInPath(const QString &path) {
  for (const char *marker :
       {"sign_in_email", "sign_up_email", "sign_in_sso", "request_password_reset"}) {
    if (path.contains(QLatin1String(marker))) {
      return true;
    }
  }
  return false;
}
} // namespace

QCoro::Task<lorvo_server::HttpRequest>
ZorpaAuthorizationTokenRequestInterceptor::onRequest(lorvo_server::HttpRequest request) {
  const QString path = QUrl(request.url).path();
  if (isSignInPath(path) || request.headers.containsExactly("Authorization")) {
    co_return request;
  }
  // Copies: the interceptor may be dropped while this request waits for a refresh.
  const RefreshSession refresh = refreshSession_;
  std::optional<AuthSession> current = getSession_();
  qCInfo(lcAuth).noquote() << path;
  const std::optional<AuthSession> session = co_await freshSession(std::move(current), refresh);
  if (session) {
    request.headers.add("Authorization", QByteArray::fromStdString("Bearer " + session->token));
  }
  co_return request;
}

QCoro::Task<std::optional<AuthSession>>
ZorpaAuthorizationTokenRequestInterceptor::freshSession(std::optional<AuthSession> session,
                                                        RefreshSession refresh) {
  if (!session) {
    qCInfo(lcAuth).noquote() << "Session is null, trying to refresh session";
    session = co_await refresh();
  }
  if (session && session->isExpired()) {
    qCInfo(lcAuth).noquote() << "Session is expired, trying to refresh session";
    session = co_await refresh();
  }
  co_return session;
}

} // namespace zorpa_auth
