#pragma once

#include "zorpa_auth/auth_session_state.h"
#include "zorpa_auth/auth_session_store.h"
#include "zorpa_auth/openapi.h"
#include "zorpa_auth/zorpa_authorization_token_request_interceptor.h"

#include "engine/stream.h"
#include "zorpa_utils/data_subject.h"
#include "zorpa_utils/key_value_store.h"

#include <memory>
#include <optional>
#include <string>

namespace zorpa_auth {

// Owns the authentication client, the stored session and the session holder the application
// follows. On construction the holder is loading and the stored session is read without waiting;
// the holder then says signed in or signed out (a store that fails or holds an unreadable item
// gives signed out). Interceptors and calls in flight refer to the controller weakly, so it may
// be dropped at any time. Main thread only; not copyable.
class ZorpaAuthApiController {
public:
  ZorpaAuthApiController(std::string authBaseUrl,
                         std::shared_ptr<zorpa_utils::KeyValueStore> secureStore,
                         lorvo_server::HttpClientOptions options = {});
  ~ZorpaAuthApiController();
  ZorpaAuthApiController(const ZorpaAuthApiController &) = delete;
  ZorpaAuthApiController &operator=(const ZorpaAuthApiController &) = delete;

  const Openapi &api() const;
  const AuthSessionStore &sessionStore() const;
  // The session holder. Publishers other than this controller (the sign-in flow) add loading
  // or signed-out values directly.
  zorpa_utils::DataSubject<AuthSessionState> &session();

  // The session of the current holder value, or none (loading or signed out).
  std::optional<AuthSession> currentSession() const;

  // Publishes `state` on the holder as this controller's own value, so that a first load still
  // running does not overwrite it.
  void publish(AuthSessionState state);

  // Publishes the session, then stores it; completes when stored. A session with the id of the
  // current signed-in one is published as a renewal, any other as a sign-in.
  QCoro::Task<> setSession(AuthSession session);
  // Stores the session first, then publishes it as setSession does. When the store refuses it
  // (a keyring that is locked, or has no collection to keep it in), the session is published all
  // the same and kept in memory for this run only, and the store's reason goes to
  // sessionNotStored(), so that the user is told instead of being signed out in silence. Never
  // raises.
  QCoro::Task<> storeThenPublishSession(AuthSession session);
  // One value per session that storeThenPublishSession could not store: the store's reason
  // (it never holds the session or its token).
  engine::Stream<std::string> &sessionNotStored();
  // Deletes the stored session first, then publishes signed out. When the delete fails, the
  // failure reaches the caller and the user stays signed in, so that a sign-out never leaves a
  // session behind that signs the user in again at the next start. A renewal that finishes
  // while the delete runs is not published.
  QCoro::Task<> removeSession();

  // The session a request should carry: the current one, renewed first when there is none or it
  // has expired (the same step the authorization interceptor takes). None when no session could
  // be had; a failed renewal fails the call.
  QCoro::Task<std::optional<AuthSession>> freshSession();

  // Prints "Creating authorization interceptor" and returns an interceptor on this controller's
  // session and refresh.
  std::shared_ptr<ZorpaAuthorizationTokenRequestInterceptor> createAuthorizationInterceptor();

  // The session a request that carried `sentToken` and got 401 is to be sent again with: one
  // renewal when `sentToken` is the current session's (the same step the authorization
  // interceptor takes). None when it is not, or when the renewal gave none or failed; never
  // raises. A renewal the service refuses ends the session (see refreshSession).
  QCoro::Task<std::optional<AuthSession>> renewRefusedSession(std::string sentToken);

  // Renews the current session at the service: on a 2xx reply with a body, publishes and stores
  // the session with the reply's expiry and returns it. A 401 or 403 reply means the service no
  // longer knows the session: it is deleted from the store, signed out is published and
  // sessionEnded() tells why; none is returned. Any other reply returns none and changes
  // nothing. Only one renewal runs at a time: a call made while one runs waits for it and gets
  // its result. A 2xx reply without "expires_at" fails. A session replaced meanwhile (signed
  // out, signed in anew) is neither overwritten nor ended by the renewal, and none is returned.
  QCoro::Task<std::optional<AuthSession>> refreshSession();

  // One value per session that the service refused to renew, once it has been signed out: the
  // HTTP status of the refusal.
  engine::Stream<int> &sessionEnded();

  struct State;

private:
  std::shared_ptr<State> state_;
};

} // namespace zorpa_auth
