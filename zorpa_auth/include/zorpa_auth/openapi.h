#pragma once

#include "zorpa_auth/auth_models.h"

#include "lorvo_server/json_api_client.h"

#include <string>

namespace zorpa_auth {

using lorvo_server::Response;

// Typed client of the authentication service (base address: the configuration's authApiUrl).
// Calls hand back the HTTP response, error statuses included (`error` holds the raw reply text);
// they fail only when no reply arrived or a 2xx body does not fit its model. No interceptor runs.
// Copies share one client; calls in flight keep it alive.
class Openapi {
public:
  static Openapi create(std::string baseUrl, lorvo_server::HttpClientOptions options = {});

  const std::string &baseUrl() const { return client_.baseUrl(); }
  const lorvo_server::CustomJsonDecoder &decoder() const { return client_.decoder(); }

  QCoro::Task<Response<V1UserSignInEmailPost_Response>>
  v1UserSignInEmailPost(V1UserSignInEmailPost_RequestBody body) const;
  QCoro::Task<Response<V1UserSignUpEmailPost_Response>>
  v1UserSignUpEmailPost(V1UserSignUpEmailPost_RequestBody body) const;
  // The reply body is a JSON boolean.
  QCoro::Task<Response<bool>>
  v1UserRequestPasswordResetPost(V1UserRequestPasswordResetPost_RequestBody body) const;
  // Renews the session that `token` belongs to; the token goes as the bearer of the request.
  QCoro::Task<Response<V1UserRefreshSessionPost_Response>>
  v1UserRefreshSessionPost(std::string token) const;

private:
  explicit Openapi(lorvo_server::JsonApiClient client) : client_(std::move(client)) {}

  lorvo_server::JsonApiClient client_;
};

} // namespace zorpa_auth
