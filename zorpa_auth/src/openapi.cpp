/*
 * Issues the auth service's HTTP calls through one JSON client. Each call with a model reply
 * registers that model, then POSTs; the password-reset call reads a plain boolean, and the refresh
 * call sends no body, only a Bearer header.
 */
#include "zorpa_auth/openapi.h"

namespace zorpa_auth {

Openapi Openapi::create(std::string baseUrl, lorvo_server::HttpClientOptions options) {
  return Openapi(lorvo_server::JsonApiClient(std::move(baseUrl), {}, options));
}

QCoro::Task<Response<V1UserSignInEmailPost_Response>>
Openapi::v1UserSignInEmailPost(V1UserSignInEmailPost_RequestBody body) const {
  // Registration runs on every call, before the request, so the reply can be decoded into this
  // type.
  client_.registerResponseModel<V1UserSignInEmailPost_Response>();
  return client_.call<V1UserSignInEmailPost_Response>("POST", "/v1/user/sign-in-email",
                                                      body.toJson());
}

QCoro::Task<Response<V1UserSignUpEmailPost_Response>>
Openapi::v1UserSignUpEmailPost(V1UserSignUpEmailPost_RequestBody body) const {
  client_.registerResponseModel<V1UserSignUpEmailPost_Response>();
  return client_.call<V1UserSignUpEmailPost_Response>("POST", "/v1/user/sign-up-email",
                                                      body.toJson());
}

QCoro::Task<Response<bool>>
Openapi::v1UserRequestPasswordResetPost(V1UserRequestPasswordResetPost_RequestBody body) const {
  // A bool reply needs no model registration.
  return client_.call<bool>("POST", "/v1/user/request-password-reset", body.toJson());
}

QCoro::Task<Response<V1UserRefreshSessionPost_Response>>
Openapi::v1UserRefreshSessionPost(std::string token) const {
  client_.registerResponseModel<V1UserRefreshSessionPost_Response>();
  // The token travels as Authorization: Bearer <token>, e.g. token abc gives "Bearer abc".
  return client_.call<V1UserRefreshSessionPost_Response>(
      "POST", "/v1/user/refresh-session", std::nullopt,
      lorvo_server::HttpHeaders{{"Authorization", QByteArray::fromStdString("Bearer " + token)}});
}

} // namespace zorpa_auth
