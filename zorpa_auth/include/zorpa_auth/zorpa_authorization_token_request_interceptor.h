#pragma once

#include "zorpa_auth/auth_session.h"

#include "lorvo_server/request_interceptor.h"

#include <functional>
#include <optional>
#include <string>

namespace zorpa_auth {

// Puts the session's bearer token on every request of the backend client, renewing a missing or
// expired session first. Requests of the sign-in, sign-up and password-reset paths and requests
// that already carry "Authorization" go on unchanged. A request that carried the current
// session's token and got 401 is renewed once and sent again with the renewed session.
class ZorpaAuthorizationTokenRequestInterceptor : public lorvo_server::RequestInterceptor {
public:
  using GetSession = std::function<std::optional<AuthSession>()>;
  using RefreshSession = std::function<QCoro::Task<std::optional<AuthSession>>()>;

  ZorpaAuthorizationTokenRequestInterceptor(GetSession getSession, RefreshSession refreshSession)
      : getSession_(std::move(getSession)), refreshSession_(std::move(refreshSession)) {}

  // A failed refresh fails the request.
  QCoro::Task<lorvo_server::HttpRequest> onRequest(lorvo_server::HttpRequest request) override;
  // The request again with the renewed session's token, when `sent` carried the current
  // session's token and one renewal succeeded; none otherwise (see renewRefused).
  QCoro::Task<std::optional<lorvo_server::HttpRequest>>
  onUnauthorized(lorvo_server::HttpRequest sent) override;

  // The step every request that carries a token takes: `session` as it is when present and not
  // expired, else the result of `refresh` (once for a missing session, and again when the
  // session it has is expired). Prints why it renews; never the token.
  static QCoro::Task<std::optional<AuthSession>> freshSession(std::optional<AuthSession> session,
                                                              RefreshSession refresh);

  // The step every request takes that carried `sentToken` and got 401: when `current` is the
  // session of that token, one renewal through `refresh`, whose session the request is to be sent
  // again with. None when the token is not the current session's (signed out or signed in anew
  // meanwhile, or a token the caller set) or the renewal gave none or failed: then the request's
  // own 401 stands. Never raises.
  static QCoro::Task<std::optional<AuthSession>>
  renewRefused(std::optional<AuthSession> current, std::string sentToken, RefreshSession refresh);

private:
  GetSession getSession_;
  RefreshSession refreshSession_;
};

} // namespace zorpa_auth
