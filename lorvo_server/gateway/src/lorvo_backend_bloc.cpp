/*
 * Wires the backend component: create builds the backend client with the authorization interceptor
 * from the authentication component, and the constructor keeps a separate upload client with the
 * same options.
 */
#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include "zorpa_auth/zorpa_auth_bloc.h"

namespace lorvo_server {

std::shared_ptr<LorvoBackendBloc>
LorvoBackendBloc::create(std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc, ServerConfig config,
                         HttpClientOptions options) {
  auto interceptor = authBloc->apiController().createAuthorizationInterceptor();
  auto api = LorvoBackendApi::create(config.apiUrl, {std::move(interceptor)}, options);
  return std::make_shared<LorvoBackendBloc>(std::move(config), std::move(authBloc), std::move(api),
                                            options);
}

LorvoBackendBloc::LorvoBackendBloc(ServerConfig config,
                                   std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc,
                                   LorvoBackendApi api, HttpClientOptions options)
    : config_(std::move(config)), authBloc_(std::move(authBloc)), api_(std::move(api)),
      uploads_(options) {}

BackendManualGateway LorvoBackendBloc::manualGateway() const {
  // Each gateway gets copies of api_, authBloc_ and uploads_; connections come from the network
  // layer's one process-wide cache.
  return BackendManualGateway(api_, authBloc_, uploads_);
}

} // namespace lorvo_server
