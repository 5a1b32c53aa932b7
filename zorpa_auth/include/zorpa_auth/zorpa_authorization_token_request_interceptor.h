#pragma once

#include "zorpa_auth/auth_session.h"

#include "lorvo_server/request_interceptor.h"

#include <functional>
#include <optional>

namespace zorpa_auth {

// Puts the session's bearer token on every request of the backend client, renewing a missing or
// expired session first. Requests of the sign-in, sign-up and password-reset paths and requests
// that already carry "Authorization" go on unchanged.
class ZorpaAuthorizationTokenRequestInterceptor : public lorvo_server::RequestInterceptor {
public:
  using GetSession = std::function<std::optional<AuthSession>()>;
  using RefreshSession = std::function<QCoro::Task<std::optional<AuthSession>>()>;

  ZorpaAuthorizationTokenRequestInterceptor(GetSession getSession, RefreshSession refreshSession)
      : getSession_(std::move(getSession)), refreshSession_(std::move(refreshSession)) {}

  // A failed refresh fails the request.
  QCoro::Task<lorvo_server::HttpRequest> onRequest(lorvo_server::HttpRequest request) override;

  // The step every request that carries a token takes: `session` as it is when present and not
  // expired, else the result of `refresh` (once for a missing session, and again when the
  // session it has is expired). Prints why it renews; never the token.
  static QCoro::Task<std::optional<AuthSession>> freshSession(std::optional<AuthSession> session,
                                                              RefreshSession refresh);

private:
  GetSession getSession_;
  RefreshSession refreshSession_;
};

} // namespace zorpa_auth
