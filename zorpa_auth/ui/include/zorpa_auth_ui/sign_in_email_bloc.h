#pragma once

#include "zorpa_auth/login_result.h"
#include "zorpa_auth/zorpa_auth_login_controller.h"

#include "zorpa_components/styled_textfield.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"
#include "runtime/lifetime.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace zorpa_auth_ui {

// The e-mail sign-in form of the signed-out shell: the texts of its fields, the password
// visibility (toggled by the page), the loading flag and the last error. Main thread only.
class SignInEmailBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(SignInEmailBloc)

  explicit SignInEmailBloc(zorpa_auth::ZorpaAuthLoginController loginController);

  // One attempt, which never raises: nothing while one is loading; an empty e-mail or password
  // (blanks count as text) publishes EmptyEmailOrPasswordLoginError and sends nothing; else it
  // clears the error, publishes loading, signs in with the texts as they are, publishes a
  // failed result's error (a failure of the call itself as UnknownLoginError with the code
  // "UnknownLoginError" and the error's text), and clears loading. The component may be dropped
  // while the request runs (a successful sign-in replaces the signed-out shell).
  QCoro::Task<> signIn();

  const zorpa_auth::ZorpaAuthLoginController loginController;
  zorpa_components::TextEditingController emailController;
  zorpa_components::TextEditingController passwordController;
  zorpa_utils::DataSubject<bool> isPasswordHidden{true};
  zorpa_utils::DataSubject<std::optional<zorpa_auth::LoginError>> loginError{std::nullopt};
  zorpa_utils::DataSubject<bool> isLoading{false};

private:
  runtime::Lifetime lifetime_;
};

} // namespace zorpa_auth_ui
