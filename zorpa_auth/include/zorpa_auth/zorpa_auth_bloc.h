#pragma once

#include "zorpa_auth/zorpa_auth_api_controller.h"
#include "zorpa_auth/zorpa_auth_login_controller.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/key_value_store.h"

#include <memory>
#include <string>

namespace zorpa_auth {

// The authentication component of a server core: the api controller (session holder, stored
// session, authorization interceptor) and the login controller on it.
class ZorpaAuthBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(ZorpaAuthBloc)

  // The api controller on `authBaseUrl` (the configuration's authApiUrl) and `secureStore` (the
  // keychain store "lorvo_app_credentials_v1"), and the login controller on it.
  static std::shared_ptr<ZorpaAuthBloc>
  create(std::string authBaseUrl, std::shared_ptr<zorpa_utils::KeyValueStore> secureStore,
         lorvo_server::HttpClientOptions options = {});

  explicit ZorpaAuthBloc(std::shared_ptr<ZorpaAuthApiController> apiController);

  ZorpaAuthApiController &apiController() const { return *apiController_; }
  const ZorpaAuthLoginController &loginController() const { return loginController_; }

private:
  std::shared_ptr<ZorpaAuthApiController> apiController_;
  ZorpaAuthLoginController loginController_;
};

} // namespace zorpa_auth
