#pragma once

#include "platform/network/http_transport.h"
#include "platform/network/http_types.h"
#include "proxy_choice.h"

#include <curl/curl.h>

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace platform {

// One request on one libcurl easy handle, run by the process's CurlMulti. Its callbacks keep the
// bounds: the head and the body are counted as they arrive (a short return ends the transfer),
// every byte moved restarts the idle timer, and libcurl's own timeout is the total deadline.
// `finished` is emitted once, on a later turn of the event loop. Main thread only.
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
  bool finished_ = false;
  RawHttpResponse reply_;
  std::optional<RawHttpResponse> response_;
  std::optional<NetworkError> failure_;
};

} // namespace platform
