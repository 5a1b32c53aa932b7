#pragma once

#include "address_race.h"
#include "platform/network/http_transport.h"
#include "platform/network/http_types.h"
#include "proxy_choice.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// One request on one libcurl easy handle, run by the process's CurlMulti. Its callbacks keep the
// bounds: the head and the body are counted as they arrive (a short return ends the transfer),
// every byte moved restarts the idle timer, and libcurl's own timeout is the total deadline.
// `finished` is emitted once, on a later turn of the event loop. Main thread only.
//
// New connections are made here, not by libcurl, which gives the first of several addresses of
// one family half of the connect timeout: the transfer first runs with an open-socket callback
// that refuses every socket and only notes the addresses libcurl would try (a reused connection
// needs none, and the transfer just runs); then AddressRace connects to one of them and the
// transfer runs again, handed that connected socket. Nothing has been sent before the second run,
// so no request goes out twice.
class CurlTransfer : public QObject {
  Q_OBJECT
public:
  // Fails with NetworkError when a header field cannot be sent.
  CurlTransfer(const QUrl &url, const HttpRequest &request, std::chrono::milliseconds timeout,
               const RequestDeadline &deadline, ReplyLimits limits);
  ~CurlTransfer() override;

  void start();

  bool isFinished() const { return finished_; }
  // After `finished`: the reply, or the failure.
  const std::optional<RawHttpResponse> &response() const { return response_; }
  const std::optional<NetworkError> &failure() const { return failure_; }

signals:
  void finished();

private:
  static size_t onHeader(char *data, size_t size, size_t count, void *self);
  static size_t onBody(char *data, size_t size, size_t count, void *self);
  static int onProgress(void *self, curl_off_t, curl_off_t downloaded, curl_off_t,
                        curl_off_t uploaded);
  static curl_socket_t onOpenSocket(void *self, curlsocktype, curl_sockaddr *address);
  static int onSocketOptions(void *self, curl_socket_t socket, curlsocktype);
  void run();
  void raceForAConnection();
  bool takeHeaderLine(QByteArrayView line);
  void complete(CURLcode result);
  // True once the final head and all of the body its Content-Length announces are in.
  bool wholeReplyRead() const;
  NetworkError failureOf(CURLcode result) const;
  void stop(NetworkError failure);
  void finish();

  CURL *easy_;
  curl_slist *headers_ = nullptr;
  curl_slist *resolve_ = nullptr;
  QUrl url_;
  QByteArray encodedUrl_;
  QByteArray body_;
  bool noBody_;
  std::optional<ProxyChoice> proxy_;
  std::chrono::milliseconds timeout_;
  RequestDeadline deadline_;
  ReplyLimits limits_;
  QTimer idle_;
  char errorText_[CURL_ERROR_SIZE] = {};
  qsizetype headBytes_ = 0;
  bool statusSeen_ = false;
  bool finalHeadRead_ = false;
  curl_off_t moved_ = 0;
  bool running_ = false;
  // The addresses libcurl named while every socket was refused; then the race among them, and
  // the socket it connected until libcurl takes it.
  std::vector<SocketAddress> addresses_;
  std::unique_ptr<AddressRace> race_;
  QElapsedTimer connecting_;
  bool handingOver_ = false;
  curl_socket_t connected_ = CURL_SOCKET_BAD;
  curl_socket_t handedOver_ = CURL_SOCKET_BAD;
  bool finished_ = false;
  RawHttpResponse reply_;
  std::optional<RawHttpResponse> response_;
  std::optional<NetworkError> failure_;
};

} // namespace platform
