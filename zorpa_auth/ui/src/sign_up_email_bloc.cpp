/*
 * Runs one e-mail sign-up attempt: checks the three fields, publishes the start, and leaves the
 * rest to runLoginAttempt.
 */
#include "zorpa_auth_ui/sign_up_email_bloc.h"

#include "login_attempt.h"

namespace zorpa_auth_ui {

SignUpEmailBloc::SignUpEmailBloc(zorpa_auth::ZorpaAuthLoginController loginController)
    : loginController(std::move(loginController)) {}

QCoro::Task<> SignUpEmailBloc::signUp() {
  // As in sign-in, a call while loading returns before any check or publish.
  if (isLoading.value()) {
    co_return;
  }
  const std::string email = emailController.text().toStdString();
  const std::string password = passwordController.text().toStdString();
  const std::string name = nameController.text().toStdString();
  // An empty name gets the same error as an empty address or password.
  if (email.empty() || password.empty() || name.empty()) {
    loginError.add(zorpa_auth::EmptyEmailOrPasswordLoginError{});
    co_return;
  }
  loginError.add(std::nullopt);
  isLoading.add(true);
  detail::LoginForm form{lifetime_, &loginError, &isLoading};
  // The controller takes the name between address and password, not in the order the fields are
  // read.
  auto request = loginController.signUpWithEmail(email, name, password);
  auto attempt = detail::runLoginAttempt(form, std::move(request), [](std::string text) {
    // Unlike sign-in, the failure text becomes the code and the message is fixed; sign-up shows
    // the text inside the code part of its error string.
    return zorpa_auth::LoginError(
        zorpa_auth::UnknownLoginError{std::move(text), "An unknown error occurred."});
  });
  co_await std::move(attempt);
}

} // namespace zorpa_auth_ui
