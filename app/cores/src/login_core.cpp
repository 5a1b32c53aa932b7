/*
 * Builds the core for the sign-in screens: a navigation component and the email sign-in and
 * sign-up components. The two email components are both built on the server core's login
 * controller. Nothing is awaited, so buildLoginCore returns the core directly.
 */
#include "cores/login_core.h"

namespace lorvo_app {

std::vector<zorpa_utils::AnyBlocDefiner> LoginCore::blocDefiners() const {
  return {zorpa_utils::BlocDefiner<LoginNavigationBloc>(loginNavigationBloc),
          zorpa_utils::BlocDefiner<zorpa_auth_ui::SignInEmailBloc>(signInEmailBloc),
          zorpa_utils::BlocDefiner<zorpa_auth_ui::SignUpEmailBloc>(signUpEmailBloc)};
}

std::shared_ptr<LoginCore> buildLoginCore(const ServerCore &serverCore) {
  auto core = std::make_shared<LoginCore>();
  core->loginNavigationBloc = std::make_shared<LoginNavigationBloc>();
  const auto &loginController = serverCore.authBloc->loginController();
  core->signInEmailBloc = std::make_shared<zorpa_auth_ui::SignInEmailBloc>(loginController);
  core->signUpEmailBloc = std::make_shared<zorpa_auth_ui::SignUpEmailBloc>(loginController);
  return core;
}

} // namespace lorvo_app
