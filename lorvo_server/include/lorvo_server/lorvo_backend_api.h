#pragma once

#include "lorvo_server/json_api_client.h"
#include "lorvo_server/lorvo_backend_models.h"

#include <memory>
#include <string>
#include <vector>

namespace lorvo_server {

// Typed client of the backend's JSON endpoints. Every call hands back the HTTP response, error
// statuses included (check `isSuccessful()`); it fails only when no reply arrived (NetworkError),
// when an interceptor fails, or when a 2xx body does not fit its model (ModelFormatError).
// Copies share one client; calls in flight keep it alive.
class LorvoBackendApi {
public:
  // A client on `baseUrl` (the server configuration's API address) with the interceptors in
  // order.
  static LorvoBackendApi create(std::string baseUrl,
                                std::vector<std::shared_ptr<RequestInterceptor>> interceptors,
                                HttpClientOptions options = {});

  const std::string &baseUrl() const { return client_.baseUrl(); }
  const CustomJsonDecoder &decoder() const { return client_.decoder(); }

  QCoro::Task<Response<UserV1GetUserSettingsGet_Response>> userV1GetUserSettingsGet() const;
  QCoro::Task<Response<AuthV1UserGetUserGet_Response>> authV1UserGetUserGet() const;
  QCoro::Task<Response<MainV1SubmitFeedbackPost_Response>>
  mainV1SubmitFeedbackPost(MainV1SubmitFeedbackPost_RequestBody body) const;
  // The reply of a settings update is not turned into a model.
  QCoro::Task<Response<ParsedJson>>
  userV1UpdateUserSettingsPost(UserV1UpdateUserSettingsPost_RequestBody body) const;

private:
  explicit LorvoBackendApi(JsonApiClient client) : client_(std::move(client)) {}

  JsonApiClient client_;
};

} // namespace lorvo_server
