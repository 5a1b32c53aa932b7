#include "lorvo_server/http_client.h"

#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>

namespace lorvo_server {

namespace {

struct DeleteLater {
  void operator()(QObject *object) const { object->deleteLater(); }
};

// Methods that may be sent again without changing what the server does (RFC 9110, 9.2.2).
bool isIdempotent(const QByteArray &method) {
  static constexpr std::array<const char *, 6> kIdempotent = {"GET",    "HEAD",    "PUT",
                                                              "DELETE", "OPTIONS", "TRACE"};
  return std::any_of(kIdempotent.begin(), kIdempotent.end(),
                     [&](const char *name) { return method == name; });
}

// A request body that can be read once only. Qt sends a request again when its connection
// closes before a reply arrives; it must first rewind the body, which this device refuses, so
// the request fails instead of reaching the server twice.
class OneShotBody : public QIODevice {
public:
  explicit OneShotBody(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return static_cast<qint64>(data_.size()) - read_ + QIODevice::bytesAvailable();
  }
  bool atEnd() const override { return read_ == data_.size() && QIODevice::atEnd(); }
  bool reset() override { return false; }

protected:
  qint64 readData(char *out, qint64 max) override {
    const qint64 n = std::min<qint64>(max, static_cast<qint64>(data_.size()) - read_);
    std::memcpy(out, data_.constData() + read_, static_cast<std::size_t>(n));
    read_ += n;
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray data_;
  qint64 read_ = 0;
};

QNetworkRequest buildRequest(const HttpRequest &request, const QUrl &url,
                             std::chrono::milliseconds timeout, bool sendOnce) {
  QNetworkRequest networkRequest(url);
  for (const auto &[name, value] : request.headers.fields()) {
    // Qt keeps one field per name; repeated fields are folded into one list value.
    const QByteArray earlier = networkRequest.rawHeader(name);
    networkRequest.setRawHeader(name, earlier.isEmpty() ? value : earlier + ", " + value);
  }
  networkRequest.setTransferTimeout(static_cast<int>(timeout.count()));
  // Tokens and passwords must never travel to a host the caller did not address, so no request
  // follows a redirect to another origin. A request sent once follows none at all (following
  // one would send its body again); its 3xx reply is handed back as it came.
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              sendOnce ? QNetworkRequest::ManualRedirectPolicy
                                       : QNetworkRequest::SameOriginRedirectPolicy);
  if (sendOnce) {
    // Without buffering, Qt reads the body from our device and cannot replay it.
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader,
                             request.body ? request.body->size() : 0);
  }
  return networkRequest;
}

std::string describeFailure(const QNetworkReply &reply, std::chrono::milliseconds timeout) {
  switch (reply.error()) {
  case QNetworkReply::OperationCanceledError:
  case QNetworkReply::TimeoutError:
    return "Request timed out after " + std::to_string(timeout.count()) + " ms";
  case QNetworkReply::InsecureRedirectError:
    return "Refused a redirect to another origin";
  case QNetworkReply::RemoteHostClosedError:
  case QNetworkReply::ContentReSendError:
    return "Connection closed before a reply arrived";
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
  // A request that is not idempotent (every POST) reaches the server at most once.
  const bool sendOnce = !isIdempotent(request.method);
  const QNetworkRequest networkRequest = buildRequest(request, url, timeout, sendOnce);

  std::unique_ptr<QNetworkReply, DeleteLater> reply;
  if (sendOnce) {
    auto *body = new OneShotBody(request.body.value_or(QByteArray()));
    reply.reset(network->sendCustomRequest(networkRequest, request.method, body));
    body->setParent(reply.get());
  } else if (request.body) {
    reply.reset(network->sendCustomRequest(networkRequest, request.method, *request.body));
  } else {
    reply.reset(network->sendCustomRequest(networkRequest, request.method));
  }
  co_await reply.get();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Errors below 200 are failures of the connection (refused, dropped mid-reply, timed out,
  // redirect refused, proxy); those from 200 on only mirror the HTTP status of a full reply.
  // A request that would have had to be sent again (ContentReSendError) has no status when its
  // connection closed early; it has one when a 307 or 308 made Qt try to rewind the body (it does
  // for every such reply, even one it is not going to follow), and that reply is handed back.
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
