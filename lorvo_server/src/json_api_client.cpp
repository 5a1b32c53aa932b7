/*
 * Gives interceptors their default 401 handling and builds the JSON client's shared state and
 * outgoing requests.
 */
#include "lorvo_server/json_api_client.h"

namespace lorvo_server {

// Declining by default means a 401 is handed back unless an interceptor overrides this.
QCoro::Task<std::optional<HttpRequest>> RequestInterceptor::onUnauthorized(HttpRequest) {
  co_return std::nullopt;
}

// The state sits behind a shared_ptr, so copies of the client share the base address, interceptors
// and HTTP client.
JsonApiClient::JsonApiClient(std::string baseUrl,
                             std::vector<std::shared_ptr<RequestInterceptor>> interceptors,
                             HttpClientOptions options)
    : state_(std::make_shared<State>(
          State{std::move(baseUrl), std::move(interceptors), HttpClient(options), {}})) {}

HttpRequest JsonApiClient::State::buildRequest(QByteArray method, const std::string &path,
                                               const std::optional<Json> &body,
                                               HttpHeaders headers) const {
  HttpRequest request;
  request.method = std::move(method);
  // Joined as text: the base address is used exactly as configured.
  request.url = QString::fromStdString(baseUrl + path);
  request.headers = std::move(headers);
  if (body) {
    // The body is the dumped JSON text. convertRequest then adds the JSON content type unless the
    // headers already carry one.
    request.body = QByteArray::fromStdString(body->dump());
  }
  return JsonSerializableConverter::convertRequest(std::move(request));
}

} // namespace lorvo_server
