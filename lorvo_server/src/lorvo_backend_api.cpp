/*
 * Maps each backend endpoint to a method and path on the shared JSON client, passing the request
 * model's JSON as the body. Each typed call first registers its response model with the client and
 * then returns the client's task. The settings update registers nothing and returns the parsed
 * JSON as it is.
 */
#include "lorvo_server/lorvo_backend_api.h"

namespace lorvo_server {

LorvoBackendApi
LorvoBackendApi::create(std::string baseUrl,
                        std::vector<std::shared_ptr<RequestInterceptor>> interceptors,
                        HttpClientOptions options) {
  return LorvoBackendApi(JsonApiClient(std::move(baseUrl), std::move(interceptors), options));
}

QCoro::Task<Response<UserV1GetUserSettingsGet_Response>>
LorvoBackendApi::userV1GetUserSettingsGet() const {
  // Registered before the call, since convertResponse decodes a 2xx body through the decoder by
  // type.
  client_.registerResponseModel<UserV1GetUserSettingsGet_Response>();
  return client_.call<UserV1GetUserSettingsGet_Response>("GET", "/user/v1/get_user_settings",
                                                         std::nullopt);
}

QCoro::Task<Response<AuthV1UserGetUserGet_Response>> LorvoBackendApi::authV1UserGetUserGet() const {
  client_.registerResponseModel<AuthV1UserGetUserGet_Response>();
  return client_.call<AuthV1UserGetUserGet_Response>("GET", "/auth/v1/user/get_user", std::nullopt);
}

QCoro::Task<Response<MainV1SubmitFeedbackPost_Response>>
LorvoBackendApi::mainV1SubmitFeedbackPost(MainV1SubmitFeedbackPost_RequestBody body) const {
  client_.registerResponseModel<MainV1SubmitFeedbackPost_Response>();
  // toJson runs here, when the call is made, not when the task is awaited.
  return client_.call<MainV1SubmitFeedbackPost_Response>("POST", "/main/v1/submit_feedback",
                                                         body.toJson());
}

QCoro::Task<Response<ParsedJson>>
LorvoBackendApi::userV1UpdateUserSettingsPost(UserV1UpdateUserSettingsPost_RequestBody body) const {
  return client_.call<ParsedJson>("POST", "/user/v1/update_user_settings", body.toJson());
}

} // namespace lorvo_server
