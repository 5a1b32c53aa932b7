#pragma once

#include "zorpa_auth/auth_session.h"
#include "zorpa_auth/login_result.h"
#include "zorpa_auth/zorpa_auth_api_controller.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace zorpa_auth {

// The user's sign-in, sign-up, password-reset request and sign-out against the authentication
// service. A new session goes to the api controller, which stores and publishes it. Copies share
// the api controller, and calls in flight keep it alive. Main thread only.
class ZorpaAuthLoginController {
public:
  explicit ZorpaAuthLoginController(std::shared_ptr<ZorpaAuthApiController> apiController);

  const std::shared_ptr<ZorpaAuthApiController> &apiController() const { return apiController_; }

  // Sends the e-mail sign-in. A reply outside 2xx is a failed result (its error body read with
  // AuthApiError::parse); a 2xx reply signs the user in through internalHandleSignIn. Raises
  // when no reply arrives, when a 2xx reply has no body or does not fit its model.
  QCoro::Task<LoginResult> signInWithEmail(std::string email, std::string password) const;
  // The same for the sign-up.
  QCoro::Task<LoginResult> signUpWithEmail(std::string email, std::string name,
                                           std::string password) const;

  // Sends the password-reset request: the reply's boolean, or none when the reply has no body
  // (an error status included). Raises only when no reply arrives or it cannot be read.
  QCoro::Task<std::optional<bool>> requestPasswordReset(std::string email) const;

  // "<auth base>/v1/oauth2/sign-in/<provider>?callbackURL=<callback>", the provider and the
  // callback each percent-encoded as one URI component (all but letters, digits and
  // - _ . ! ~ * ' ( ) are encoded).
  std::string createOauth2SignInUrl(const std::string &callbackUrl,
                                    const std::string &provider) const;

  // Publishes loading, stores the session and then publishes it as signed in. A session the
  // secure store refuses is signed in for this run only, and the api controller's
  // sessionNotStored() says why (storeThenPublishSession); never raises. Used after sign-in,
  // sign-up and single sign-on.
  QCoro::Task<> internalHandleSignIn(AuthSession session) const;

  // Deletes the stored session, then publishes signed out. A failure to delete raises, and the
  // user stays signed in.
  QCoro::Task<> signOut() const;

private:
  std::shared_ptr<ZorpaAuthApiController> apiController_;
};

} // namespace zorpa_auth
