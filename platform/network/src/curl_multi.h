#pragma once

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <unordered_map>

namespace platform {

// The one libcurl multi handle of the process, driven from the Qt event loop: libcurl names the
// sockets it waits on (a QSocketNotifier each) and the time of its next timer (a QTimer), and
// every event is handed back with curl_multi_socket_action. All transfers share its connection
// cache, so sign-in, the backend client, the uploads, the update feed and the crash reports keep
// their connections in one place. Main thread only.
class CurlMulti : public QObject {
public:
  // Called once with the transfer's result, on a later turn of the event loop.
  using Done = std::function<void(CURLcode)>;

  static CurlMulti &instance();

  // Starts `easy`; the multi handle does not own it.
  void add(CURL *easy, Done done);
  // Ends `easy` without calling its `done` (it is not called after this returns).
  void remove(CURL *easy);

  CurlMulti(const CurlMulti &) = delete;
  CurlMulti &operator=(const CurlMulti &) = delete;

private:
  CurlMulti();
  ~CurlMulti() override;

  struct Watch {
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier *)> read{nullptr, nullptr};
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier *)> write{nullptr, nullptr};
  };

  static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
  static int onTimer(CURLM *, long timeoutMs, void *self);
  void watch(curl_socket_t socket, int what);
  void act(curl_socket_t socket, int events);
  void collectFinished();

  CURLM *multi_;
  QTimer timer_;
  std::unordered_map<curl_socket_t, Watch> watches_;
  std::unordered_map<CURL *, Done> running_;
};

} // namespace platform
