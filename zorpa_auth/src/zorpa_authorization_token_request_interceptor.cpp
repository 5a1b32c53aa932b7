/*
 * Adds the session's Bearer token to outgoing requests and renews refused ones for a retry.
 * onRequest first refreshes a missing or expired session; onUnauthorized renews only when the
 * refused token is still the current one. Requests on sign-in style paths are left alone both
 * ways. The renewal is the injected callback, and the static helpers also serve the API
 * controller's freshSession and renewRefusedSession.
 */
#include "zorpa_auth/zorpa_authorization_token_request_interceptor.h"

#include "zorpa_auth/auth_logging.h"

#include "runtime/tasks.h"

#include <QUrl>

namespace zorpa_auth {

namespace {
// A path matches when it contains any marker as a substring anywhere.
bool isSignInPath(const QString &path) {
  for (const char *marker :
       {"sign_in_email", "sign_up_email", "sign_in_sso", "request_password_reset"}) {
    if (path.contains(QLatin1String(marker))) {
      return true;
    }
  }
  return false;
}

const QByteArray kBearer = QByteArrayLiteral("Bearer ");

} // namespace

QCoro::Task<lorvo_server::HttpRequest>
ZorpaAuthorizationTokenRequestInterceptor::onRequest(lorvo_server::HttpRequest request) {
  const QString path = QUrl(request.url).path();
  // Sign-in style requests and requests already carrying an Authorization header go out unchanged.
  if (isSignInPath(path) || request.headers.containsExactly("Authorization")) {
    co_return request;
  }
  // Copies: the interceptor may be dropped while this request waits for a refresh.
  const RefreshSession refresh = refreshSession_;
  std::optional<AuthSession> current = getSession_();
  qCInfo(lcAuth).noquote() << path;
  const std::optional<AuthSession> session = co_await freshSession(std::move(current), refresh);
  // With no session after refreshing, the request goes out without a header.
  if (session) {
    request.headers.add("Authorization", kBearer + QByteArray::fromStdString(session->token));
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
  // Checked after the first branch too, so a refreshed session that is already expired is
  // refreshed once more; at most two refreshes run.
  if (session && session->isExpired()) {
    qCInfo(lcAuth).noquote() << "Session is expired, trying to refresh session";
    session = co_await refresh();
  }
  co_return session;
}

QCoro::Task<std::optional<lorvo_server::HttpRequest>>
ZorpaAuthorizationTokenRequestInterceptor::onUnauthorized(lorvo_server::HttpRequest sent) {
  const std::optional<QByteArray> authorization = sent.headers.value("Authorization");
  // Only a request refused while carrying a Bearer token outside sign-in paths is retried.
  if (isSignInPath(QUrl(sent.url).path()) || !authorization ||
      !authorization->startsWith(kBearer)) {
    co_return std::nullopt;
  }
  const RefreshSession refresh = refreshSession_;
  const std::optional<AuthSession> renewed = co_await renewRefused(
      getSession_(), authorization->mid(kBearer.size()).toStdString(), refresh);
  if (!renewed) {
    co_return std::nullopt;
  }
  // set replaces the old header rather than adding a second one.
  sent.headers.set("Authorization", kBearer + QByteArray::fromStdString(renewed->token));
  co_return sent;
}

QCoro::Task<std::optional<AuthSession>> ZorpaAuthorizationTokenRequestInterceptor::renewRefused(
    std::optional<AuthSession> current, std::string sentToken, RefreshSession refresh) {
  // Renews only the token that was sent; a missing, empty or different current token, e.g. after a
  // sign-out or a newer sign-in, means no retry.
  if (!current || current->token.empty() || current->token != sentToken) {
    co_return std::nullopt;
  }
  qCInfo(lcAuth).noquote() << "Session was refused, trying to refresh session";
  try {
    std::optional<AuthSession> renewed = co_await refresh();
    co_return renewed;
  } catch (...) {
    // The request's own 401 is what its caller reports.
    qCInfo(lcAuth).noquote() << QString::fromStdString(
        "Could not refresh the refused session: " +
        runtime::describeError(std::current_exception()));
  }
  co_return std::nullopt;
}

} // namespace zorpa_auth
