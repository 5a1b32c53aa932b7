/*
 * Runs one e-mail sign-in attempt: checks the fields, publishes the start, and leaves the rest to
 * runLoginAttempt.
 */
#include "zorpa_auth_ui/sign_in_email_bloc.h"

#include "login_attempt.h"

namespace zorpa_auth_ui {

SignInEmailBloc::SignInEmailBloc(zorpa_auth::ZorpaAuthLoginController loginController)
    : loginController(std::move(loginController)) {}

QCoro::Task<> SignInEmailBloc::signIn() {
  // A second call while loading touches no holder at all, so repeated taps send one request.
  if (isLoading.value()) {
    co_return;
  }
  const std::string email = emailController.text().toStdString();
  const std::string password = passwordController.text().toStdString();
  if (email.empty() || password.empty()) {
    loginError.add(zorpa_auth::EmptyEmailOrPasswordLoginError{});
    co_return;
  }
  // Clearing comes before loading, so listeners never see an old error beside a new attempt.
  loginError.add(std::nullopt);
  isLoading.add(true);
  // The bloc's lifetime goes with the form, so runLoginAttempt can tell afterwards whether this
  // bloc still exists.
  detail::LoginForm form{lifetime_, &loginError, &isLoading};
  auto request = loginController.signInWithEmail(email, password);
  auto attempt = detail::runLoginAttempt(form, std::move(request), [](std::string text) {
    return zorpa_auth::LoginError(zorpa_auth::UnknownLoginError{"UnknownLoginError", text});
  });
  co_await std::move(attempt);
}

} // namespace zorpa_auth_ui
