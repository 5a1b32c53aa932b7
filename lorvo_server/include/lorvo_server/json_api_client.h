#pragma once

#include "lorvo_server/custom_json_decoder.h"
#include "lorvo_server/http_client.h"
#include "lorvo_server/json_serializable_converter.h"
#include "lorvo_server/request_interceptor.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_server {

// The request layer shared by the typed JSON clients: a base address, the interceptors in order,
// the converter and the client's own decoder. A copy shares the same state, and a call in flight
// keeps that state alive, so a client may be dropped while its calls run. Main thread only.
class JsonApiClient {
public:
  JsonApiClient(std::string baseUrl, std::vector<std::shared_ptr<RequestInterceptor>> interceptors,
                HttpClientOptions options = {});

  const std::string &baseUrl() const { return state_->baseUrl; }
  const CustomJsonDecoder &decoder() const { return state_->decoder; }

  // Sends `method` to base address + `path` with `body` written as JSON, runs the interceptors,
  // and converts the reply for T. `extraHeaders` are set before the interceptors run. A 401 is
  // offered to the interceptors in order; the first that returns a request has it sent once
  // more, and that reply is the call's, whatever its status.
  template <typename T>
  QCoro::Task<Response<T>> call(QByteArray method, std::string path, std::optional<Json> body,
                                HttpHeaders extraHeaders = {}) const {
    const auto state = state_;
    HttpRequest request =
        state->buildRequest(std::move(method), path, body, std::move(extraHeaders));
    for (const auto &interceptor : state->interceptors) {
      request = co_await interceptor->onRequest(std::move(request));
    }
    RawHttpResponse raw = co_await state->http.send(request);
    if (raw.statusCode == 401) {
      for (const auto &interceptor : state->interceptors) {
        std::optional<HttpRequest> again = co_await interceptor->onUnauthorized(request);
        if (again) {
          raw = co_await state->http.send(std::move(*again));
          break;
        }
      }
    }
    co_return JsonSerializableConverter::convertResponse<T>(raw, state->decoder);
  }

  // Adds T's factory to this client's table unless it has one.
  template <JsonModel T> void registerResponseModel() const {
    state_->decoder.addFactory<T>(&T::fromJson);
  }

private:
  struct State {
    std::string baseUrl;
    std::vector<std::shared_ptr<RequestInterceptor>> interceptors;
    HttpClient http;
    CustomJsonDecoder decoder;

    HttpRequest buildRequest(QByteArray method, const std::string &path,
                             const std::optional<Json> &body, HttpHeaders headers) const;
  };
  std::shared_ptr<State> state_;
};

} // namespace lorvo_server
