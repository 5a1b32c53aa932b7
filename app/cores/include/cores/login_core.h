#pragma once

#include "cores/server_core.h"

#include "blocs/navigation/navigation_bloc.h"
#include "zorpa_auth_ui/sign_in_email_bloc.h"
#include "zorpa_auth_ui/sign_up_email_bloc.h"

#include "zorpa_utils/bloc_definer.h"

#include <memory>
#include <vector>

namespace lorvo_app {

// The components of the signed-out application. Lives until the next session value.
struct LoginCore {
  std::shared_ptr<LoginNavigationBloc> loginNavigationBloc;
  std::shared_ptr<zorpa_auth_ui::SignInEmailBloc> signInEmailBloc;
  std::shared_ptr<zorpa_auth_ui::SignUpEmailBloc> signUpEmailBloc;

  // A new list at every call, the first outermost: LoginNavigationBloc, SignInEmailBloc,
  // SignUpEmailBloc.
  std::vector<zorpa_utils::AnyBlocDefiner> blocDefiners() const;
};

// A new login navigation, then the e-mail sign-in and sign-up forms on the login controller of
// the server core's authentication component. Main thread.
std::shared_ptr<LoginCore> buildLoginCore(const ServerCore &serverCore);

} // namespace lorvo_app
