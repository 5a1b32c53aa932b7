#include "lorvo_server/http_client.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace lorvo_server {

namespace {

struct DeleteLater {
  void operator()(QObject *object) const { object->deleteLater(); }
};

QNetworkRequest buildRequest(const HttpRequest &request, const QUrl &url,
                             std::chrono::milliseconds timeout) {
  QNetworkRequest networkRequest(url);
  for (const auto &[name, value] : request.headers.fields()) {
    // Qt keeps one field per name; repeated fields are folded into one list value.
    const QByteArray earlier = networkRequest.rawHeader(name);
    networkRequest.setRawHeader(name, earlier.isEmpty() ? value : earlier + ", " + value);
  }
  networkRequest.setTransferTimeout(static_cast<int>(timeout.count()));
  // A bearer token must never travel to a host the caller did not address.
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              request.headers.contains("Authorization")
                                  ? QNetworkRequest::SameOriginRedirectPolicy
                                  : QNetworkRequest::NoLessSafeRedirectPolicy);
  return networkRequest;
}

std::string describeFailure(const QNetworkReply &reply, std::chrono::milliseconds timeout) {
  switch (reply.error()) {
  case QNetworkReply::OperationCanceledError:
  case QNetworkReply::TimeoutError:
    return "Request timed out after " + std::to_string(timeout.count()) + " ms";
  case QNetworkReply::InsecureRedirectError:
    return "Refused a redirect to another origin";
  default:
    return "Network error: " + reply.errorString().toStdString();
  }
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(options), network_(std::make_shared<QNetworkAccessManager>()) {
  // Sessions are carried by bearer tokens only; no cookie of a reply is kept.
  network_->setCookieJar(nullptr);
}

QCoro::Task<RawHttpResponse> HttpClient::send(HttpRequest request) const {
  const QUrl url(request.url, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    throw NetworkError("Invalid request address");
  }
  // Keeps the connection pool alive while this request is in flight.
  const auto network = network_;
  const auto timeout = options_.timeout;
  const QNetworkRequest networkRequest = buildRequest(request, url, timeout);

  std::unique_ptr<QNetworkReply, DeleteLater> reply(
      request.body ? network->sendCustomRequest(networkRequest, request.method, *request.body)
                   : network->sendCustomRequest(networkRequest, request.method));
  co_await reply.get();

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
  response.body = reply->readAll();
  co_return response;
}

} // namespace lorvo_server
