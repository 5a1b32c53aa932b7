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

// The e-mail sign-up form of the signed-out shell, like SignInEmailBloc with a name field.
// Main thread only.
class SignUpEmailBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(SignUpEmailBloc)

  explicit SignUpEmailBloc(zorpa_auth::ZorpaAuthLoginController loginController);

  // One attempt, which never raises: as SignInEmailBloc::signIn, checking the e-mail, the
  // password and the name in this order (any empty one gives EmptyEmailOrPasswordLoginError); a
  // failure of the call itself is published as UnknownLoginError with the error's text as code
  // and "An unknown error occurred." as message.
  QCoro::Task<> signUp();

  const zorpa_auth::ZorpaAuthLoginController loginController;
  zorpa_components::TextEditingController nameController;
  zorpa_components::TextEditingController emailController;
  zorpa_components::TextEditingController passwordController;
  zorpa_utils::DataSubject<bool> isPasswordHidden{true};
  zorpa_utils::DataSubject<std::optional<zorpa_auth::LoginError>> loginError{std::nullopt};
  zorpa_utils::DataSubject<bool> isLoading{false};

private:
  runtime::Lifetime lifetime_;
};

} // namespace zorpa_auth_ui
