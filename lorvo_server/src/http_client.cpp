#include "lorvo_server/http_client.h"

#include "platform/network/bounded_reply.h"
#include "platform/network/delete_later.h"
#include "platform/network/http1_connection_pool.h"
#include "platform/network/http1_reply_reader.h"
#include "platform/network/request_failures.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <array>

namespace lorvo_server {

namespace {

// Methods that may be sent again without changing what the server does (RFC 9110, 9.2.2).
bool isIdempotent(const QByteArray &method) {
  static constexpr std::array<const char *, 6> kIdempotent = {"GET",    "HEAD",    "PUT",
                                                              "DELETE", "OPTIONS", "TRACE"};
  return std::any_of(kIdempotent.begin(), kIdempotent.end(),
                     [&](const char *name) { return method == name; });
}

QNetworkRequest buildRequest(const HttpRequest &request, const QUrl &url,
                             std::chrono::milliseconds timeout) {
  QNetworkRequest networkRequest(url);
  for (const auto &[name, value] : request.headers.fields()) {
    // Qt keeps one field per name; repeated fields are folded into one list value.
    const QByteArray earlier = networkRequest.rawHeader(name);
    networkRequest.setRawHeader(name, earlier.isEmpty() ? value : earlier + ", " + value);
  }
  networkRequest.setTransferTimeout(static_cast<int>(timeout.count()));
  // Tokens and passwords must never travel to a host the caller did not address, so no request
  // follows a redirect to another origin.
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::SameOriginRedirectPolicy);
  return networkRequest;
}

std::string describeFailure(const QNetworkReply &reply, std::chrono::milliseconds timeout) {
  switch (reply.error()) {
  case QNetworkReply::OperationCanceledError:
  case QNetworkReply::TimeoutError:
    return platform::idleTimeoutFailure(timeout);
  case QNetworkReply::InsecureRedirectError:
    return "Refused a redirect to another origin";
  case QNetworkReply::RemoteHostClosedError:
    return "Connection closed before a reply arrived";
  default:
    return "Network error: " + reply.errorString().toStdString();
  }
}

std::optional<std::string> boundFailure(platform::ReplyFailure failure,
                                        std::chrono::milliseconds deadline) {
  switch (failure) {
  case platform::ReplyFailure::none:
    return std::nullopt;
  case platform::ReplyFailure::tooLarge:
    return platform::kReplyTooLarge;
  case platform::ReplyFailure::deadlinePassed:
    return platform::deadlineFailure(deadline);
  case platform::ReplyFailure::redirectNotFollowed:
    return "Redirected to an address that is not followed";
  case platform::ReplyFailure::tooManyRedirects:
    return "Too many redirects";
  }
  return std::nullopt;
}

} // namespace

std::chrono::milliseconds HttpClientOptions::deadlineFor(qint64 bodyBytes) const {
  return deadline + std::chrono::milliseconds(bodyBytes * 1000 / bodyBytesPerExtraSecond);
}

HttpClient::HttpClient(HttpClientOptions options)
    : options_(options), network_(std::make_shared<QNetworkAccessManager>()),
      sendOnce_(std::make_shared<platform::Http1ConnectionPool>()) {
  // Sessions are carried by bearer tokens only; no cookie of a reply is kept.
  network_->setCookieJar(nullptr);
}

QCoro::Task<RawHttpResponse> HttpClient::send(HttpRequest request) const {
  const QUrl url(request.url, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw NetworkError("Invalid request address");
  }
  const auto timeout = options_.timeout;
  const auto deadline = options_.deadlineFor(request.body ? request.body->size() : 0);
  // A request that is not idempotent (every POST) reaches the server at most once, so it does
  // not go through Qt's HTTP stack, which sends a request again when its connection closes
  // before the reply.
  if (!isIdempotent(request.method)) {
    auto sending =
        platform::Http1ConnectionPool::send(sendOnce_, url, std::move(request), timeout, deadline);
    RawHttpResponse response = co_await std::move(sending);
    co_return response;
  }
  // Keeps the connection pool alive while this request is in flight.
  const auto network = network_;
  const QNetworkRequest networkRequest = buildRequest(request, url, timeout);

  std::unique_ptr<QNetworkReply, platform::DeleteLater> reply;
  if (request.body) {
    reply.reset(network->sendCustomRequest(networkRequest, request.method, *request.body));
  } else {
    reply.reset(network->sendCustomRequest(networkRequest, request.method));
  }
  auto reading =
      platform::readBounded(reply.get(), {platform::Http1ReplyReader::Limits{}.maxBodyBytes, deadline});
  platform::BoundedReply bounded = co_await std::move(reading);
  if (auto failure = boundFailure(bounded.failure, deadline)) {
    throw NetworkError(*failure);
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Errors below 200 are failures of the connection (refused, dropped mid-reply, timed out,
  // redirect refused, proxy); those from 200 on only mirror the HTTP status of a full reply.
  const bool transportFailed = reply->error() != QNetworkReply::NoError &&
                               reply->error() < QNetworkReply::ContentAccessDenied;
  if (!status.isValid() || transportFailed) {
    throw NetworkError(describeFailure(*reply, timeout));
  }
  RawHttpResponse response;
  response.statusCode = status.toInt();
  response.reasonPhrase =
      reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  for (const auto &[name, value] : reply->rawHeaderPairs()) {
    response.headers.add(name, value);
  }
  response.body = std::move(bounded.body);
  co_return response;
}

} // namespace lorvo_server
