/*
 * Signs users in and up by email, asks for password resets and builds the OAuth2 sign-in URL, all
 * through the shared API controller. A successful sign-in or sign-up reply becomes an AuthSession,
 * which is stored, then published; a failed reply becomes a LoginError.
 */
#include "zorpa_auth/zorpa_auth_login_controller.h"

#include "zorpa_auth/auth_api_error.h"

#include <QByteArray>

namespace zorpa_auth {

namespace {

// Two known codes get their own types; any other code, including an empty one, keeps its code and
// message.
LoginError loginErrorOf(const AuthApiError &error) {
  if (error.errorCode == "INVALID_EMAIL_OR_PASSWORD") {
    return InvalidCredentialsLoginError{};
  }
  if (error.errorCode == "PASSWORD_TOO_SHORT") {
    return PasswordTooShortLoginError{};
  }
  return UnknownLoginError{error.errorCode, error.message};
}

// Turns the reply of a sign-in or sign-up into its result; a 2xx reply signs the user in.
template <typename Reply>
QCoro::Task<LoginResult> finishSignIn(ZorpaAuthLoginController controller,
                                      lorvo_server::Response<Reply> reply) {
  // A non-2xx reply with no error text is parsed from an empty string.
  if (!reply.isSuccessful()) {
    co_return FailedLoginResult{loginErrorOf(AuthApiError::parse(reply.error.value_or("")))};
  }
  // A 2xx reply without a body is a format error thrown to the caller, not a failed login.
  if (!reply.body) {
    throw lorvo_server::ModelFormatError(std::string(Reply::typeName) + ": the reply has no body");
  }
  AuthSession session{reply.body->sessionId, reply.body->token, reply.body->expiresAt};
  co_await controller.internalHandleSignIn(std::move(session));
  co_return SuccessfulLoginResult{};
}

// encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ) is percent-encoded.
std::string encodeUriComponent(const std::string &text) {
  return QByteArray::fromStdString(text).toPercentEncoding("!~*'()").toStdString();
}

} // namespace

ZorpaAuthLoginController::ZorpaAuthLoginController(
    std::shared_ptr<ZorpaAuthApiController> apiController)
    : apiController_(std::move(apiController)) {}

QCoro::Task<LoginResult> ZorpaAuthLoginController::signInWithEmail(std::string email,
                                                                   std::string password) const {
  // Copies: this controller may be dropped while the request runs.
  const ZorpaAuthLoginController self = *this;
  const Openapi api = apiController_->api();
  // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
  V1UserSignInEmailPost_RequestBody body{std::move(email), std::move(password)};
  auto reply = co_await api.v1UserSignInEmailPost(std::move(body));
  LoginResult result = co_await finishSignIn(self, std::move(reply));
  co_return result;
}

QCoro::Task<LoginResult> ZorpaAuthLoginController::signUpWithEmail(std::string email,
                                                                   std::string name,
                                                                   std::string password) const {
  const ZorpaAuthLoginController self = *this;
  const Openapi api = apiController_->api();
  V1UserSignUpEmailPost_RequestBody body{std::move(name), std::move(email), std::move(password)};
  auto reply = co_await api.v1UserSignUpEmailPost(std::move(body));
  LoginResult result = co_await finishSignIn(self, std::move(reply));
  co_return result;
}

QCoro::Task<std::optional<bool>>
ZorpaAuthLoginController::requestPasswordReset(std::string email) const {
  const Openapi api = apiController_->api();
  V1UserRequestPasswordResetPost_RequestBody body{std::move(email)};
  const auto reply = co_await api.v1UserRequestPasswordResetPost(std::move(body));
  // Empty when the reply had no body.
  std::optional<bool> accepted = reply.body;
  co_return accepted;
}

std::string ZorpaAuthLoginController::createOauth2SignInUrl(const std::string &callbackUrl,
                                                            const std::string &provider) const {
  return apiController_->api().baseUrl() + "/v1/oauth2/sign-in/" + encodeUriComponent(provider) +
         "?callbackURL=" + encodeUriComponent(callbackUrl);
}

QCoro::Task<> ZorpaAuthLoginController::internalHandleSignIn(AuthSession session) const {
  const auto api = apiController_;
  // Loading is published before the save, so observers see it until storeThenPublishSession
  // publishes the new session.
  api->publish(AuthSessionState::loading());
  co_await api->storeThenPublishSession(std::move(session));
}

QCoro::Task<> ZorpaAuthLoginController::signOut() const {
  const auto api = apiController_;
  // Errors from the delete reach the caller.
  co_await api->removeSession();
}

} // namespace zorpa_auth
