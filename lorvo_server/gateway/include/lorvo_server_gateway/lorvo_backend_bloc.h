#pragma once

#include "lorvo_server/http_client.h"
#include "lorvo_server/lorvo_backend_api.h"
#include "lorvo_server/server_config.h"
#include "lorvo_server_gateway/backend_manual_gateway.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"

#include <memory>

namespace zorpa_auth {
class ZorpaAuthBloc;
}

namespace lorvo_server {

// The backend component of a server core: the server configuration, the authentication
// component and the backend client, whose requests carry the session's token.
class LorvoBackendBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(LorvoBackendBloc)

  // Asks the api controller of `authBloc` for an authorization interceptor and creates the
  // backend client on `config.apiUrl` with it.
  static std::shared_ptr<LorvoBackendBloc>
  create(std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc, ServerConfig config,
         HttpClientOptions options = {});

  LorvoBackendBloc(ServerConfig config, std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc,
                   LorvoBackendApi api, HttpClientOptions options = {});

  const ServerConfig &config() const { return config_; }
  const std::shared_ptr<zorpa_auth::ZorpaAuthBloc> &authBloc() const { return authBloc_; }
  const LorvoBackendApi &api() const { return api_; }

  // A new upload gateway on `api` and `authBloc` at every call (uploads share one connection
  // pool).
  BackendManualGateway manualGateway() const;

private:
  ServerConfig config_;
  std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc_;
  LorvoBackendApi api_;
  HttpClient uploads_;
};

} // namespace lorvo_server
