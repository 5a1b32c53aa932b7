#include "curl_multi.h"

#include <QMetaObject>

#include <poll.h>

namespace platform {

namespace {

// A notifier may be dropped from inside its own signal; it goes on a later turn.
void disableAndDeleteLater(QSocketNotifier *notifier) {
  notifier->setEnabled(false);
  notifier->deleteLater();
}

} // namespace

CurlMulti &CurlMulti::instance() {
  // Made on first use; it lives until the process ends, as its connection cache does.
  static CurlMulti *multi = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return new CurlMulti;
  }();
  return *multi;
}

CurlMulti::CurlMulti() : multi_(curl_multi_init()) {
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti() {
  curl_multi_cleanup(multi_);
}

void CurlMulti::add(CURL *easy, Done done) {
  running_.emplace(easy, std::move(done));
  curl_multi_add_handle(multi_, easy);
}

void CurlMulti::remove(CURL *easy) {
  if (running_.erase(easy) > 0) {
    curl_multi_remove_handle(multi_, easy);
  }
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *) {
  static_cast<CurlMulti *>(self)->watch(socket, what);
  return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self) {
  auto *multi = static_cast<CurlMulti *>(self);
  if (timeoutMs < 0) {
    multi->timer_.stop();
  } else {
    multi->timer_.start(static_cast<int>(timeoutMs));
  }
  return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what) {
  if (what == CURL_POLL_REMOVE) {
    watches_.erase(socket);
    return;
  }
  Watch &watch = watches_[socket];
  const auto notifier = [this, socket](QSocketNotifier::Type type, int event) {
    auto *made = new QSocketNotifier(socket, type);
    connect(made, &QSocketNotifier::activated, this, [this, socket, event] { act(socket, event); });
    return std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier *)>(made,
                                                                         &disableAndDeleteLater);
  };
  const bool wantsRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
  const bool wantsWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
  if (wantsRead && !watch.read) {
    watch.read = notifier(QSocketNotifier::Read, CURL_CSELECT_IN);
  } else if (!wantsRead) {
    watch.read.reset();
  }
  if (wantsWrite && !watch.write) {
    watch.write = notifier(QSocketNotifier::Write, CURL_CSELECT_OUT);
  } else if (!wantsWrite) {
    watch.write.reset();
  }
}

void CurlMulti::act(curl_socket_t socket, int events) {
  if (socket != CURL_SOCKET_TIMEOUT) {
    // libcurl takes the events it is told of as all there are. A reply that came while the body
    // is still going out (an early 413 before a close) must be read before the next write fails
    // on the closed connection, so a socket that is writable is told readable too when it is.
    pollfd ready{socket, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1 && (ready.revents & (POLLIN | POLLHUP)) != 0) {
      events |= CURL_CSELECT_IN;
    }
  }
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
  collectFinished();
}

void CurlMulti::collectFinished() {
  int left = 0;
  while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    CURL *easy = message->easy_handle;
    const CURLcode result = message->data.result;
    const auto found = running_.find(easy);
    if (found == running_.end()) {
      continue;
    }
    Done done = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_, easy);
    // The caller may start its next request from `done`; not from inside libcurl's loop.
    QMetaObject::invokeMethod(
        this, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
  }
}

} // namespace platform
