/*
 * Builds the API controller and a login controller that shares it, so both act on one session
 * state.
 */
#include "zorpa_auth/zorpa_auth_bloc.h"

namespace zorpa_auth {

std::shared_ptr<ZorpaAuthBloc>
ZorpaAuthBloc::create(std::string authBaseUrl,
                      std::shared_ptr<zorpa_utils::KeyValueStore> secureStore,
                      lorvo_server::HttpClientOptions options) {
  return std::make_shared<ZorpaAuthBloc>(std::make_shared<ZorpaAuthApiController>(
      std::move(authBaseUrl), std::move(secureStore), options));
}

// loginController_ reads apiController_ after its move, so apiController_ must be declared first.
ZorpaAuthBloc::ZorpaAuthBloc(std::shared_ptr<ZorpaAuthApiController> apiController)
    : apiController_(std::move(apiController)), loginController_(apiController_) {}

} // namespace zorpa_auth
