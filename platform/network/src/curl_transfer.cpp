/*
 * Runs one HTTP request on a libcurl easy handle driven by CurlMulti. It builds the reply in
 * reply_ from libcurl's header and body callbacks and ends with either response_ or failure_ and
 * one finished signal. On the first run, libcurl is refused every socket it asks for while the
 * addresses it names are noted. The resulting connect failure starts an AddressRace, and a second
 * run is handed the winning socket as already connected. Moved bytes restart the idle timer, the
 * shared deadline caps each run's total time, and the head and body limits are checked as bytes
 * arrive; complete maps libcurl's result to the reply or a NetworkError.
 */
#include "curl_transfer.h"

#include "curl_multi.h"
#include "http_token.h"
#include "platform/network/request_failures.h"
#include "platform/network/transport_overrides.h"

#include <QPointer>

#include <algorithm>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using namespace std::chrono_literals;

// How long making a connection may take in all, TLS handshake and proxy tunnel included; every
// address may take all of it, and the next one starts 250 ms after (AddressRace).
constexpr std::chrono::milliseconds kConnectTimeout = 10s;

// The version macro must expand to a string literal, since the parts are joined at compile time.
constexpr const char *kUserAgent = "Lorvo/" LORVO_VERSION " (Linux)";

// Fields libcurl writes itself from the request.
bool isFieldOfTheConnection(const QByteArray &name) {
  // A caller's copy of these is dropped: libcurl writes the host from the URL, the length from
  // body_, and the others from its own options. A caller's "Content-Length: 5" is never sent.
  for (const char *own : {"host", "content-length", "transfer-encoding", "connection", "expect"}) {
    if (name.compare(own, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

QString serverOf(const QUrl &url) {
  QString host = url.host();
  // QUrl gives an IPv6 host without brackets: "::1" over https with no port becomes "[::1]:443".
  if (host.contains(QLatin1Char(':'))) {
    host = QLatin1Char('[') + host + QLatin1Char(']');
  }
  return host + QLatin1Char(':') +
         QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

} // namespace

CurlTransfer::CurlTransfer(const QUrl &url, const HttpRequest &request,
                           std::chrono::milliseconds timeout, const RequestDeadline &deadline,
                           ReplyLimits limits)
    : easy_(curl_easy_init()), url_(url), encodedUrl_(url.toEncoded()),
      body_(request.body.value_or(QByteArray())), noBody_(request.method == "HEAD"),
      proxy_(proxyFromEnvironment(url)), timeout_(timeout), deadline_(deadline), limits_(limits) {
  // Set when the caller gave a Content-Type, so that libcurl's own label is removed only when none
  // was given.
  bool hasContentType = false;
  for (const auto &[name, value] : request.headers.fields()) {
    // A name outside the token characters, or a CR, LF or NUL in a value, would split the field or
    // cut the C string libcurl sends, so the request is refused before anything is sent.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar) ||
        value.contains('\r') || value.contains('\n') || value.contains('\0')) {
      throw NetworkError("Invalid request header");
    }
    if (isFieldOfTheConnection(name)) {
      continue;
    }
    hasContentType = hasContentType || name.compare("content-type", Qt::CaseInsensitive) == 0;
    // "Name;" sends a field with an empty value; "Name:" would remove it.
    const QByteArray field = value.isEmpty() ? name + ';' : name + ": " + value;
    headers_ = curl_slist_append(headers_, field.constData());
  }
  // The body goes right behind the head: no waiting for "100 Continue".
  headers_ = curl_slist_append(headers_, "Expect:");
  if (!hasContentType) {
    // libcurl would label a POST body as a form.
    headers_ = curl_slist_append(headers_, "Content-Type:");
  }

  curl_easy_setopt(easy_, CURLOPT_URL, encodedUrl_.constData());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // libcurl then uses no signals for its time-outs, as a program with several threads needs.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // errorText_ must live as long as the handle; failureOf prefers its words to the generic text of
  // the code.
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  // Redirects are left to sendFollowingRedirects, which checks each one.
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // Set again after a race, to what the race left.
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(kConnectTimeout.count()));
  curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::onOpenSocket);
  curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::onSocketOptions);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTDATA, this);
  // libcurl waits this long before it names the next address once a socket was refused.
  curl_easy_setopt(easy_, CURLOPT_HAPPY_EYEBALLS_TIMEOUT_MS, 1L);
  // HEAD asks for no body, so libcurl reads none whatever the Content-Length. A GET without a body
  // is a plain GET, and every other method goes as a custom request. For example, PUT with a body
  // sends "PUT" and body_, and DELETE without one sends no body. A POST always sends body_, so an
  // empty one carries Content-Length: 0.
  if (noBody_) {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && !request.body) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST") {
      curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    if (request.body || request.method == "POST") {
      // libcurl reads the body from here, again when it resends the request.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_.size()));
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.constData());
    }
  }

  // The proxy is chosen here, so that the upper-case HTTP_PROXY counts too (libcurl reads only
  // the lower-case one) and a failure can name it.
  curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_ ? proxy_->address.constData() : "");
  // Empty strings turn libcurl's own proxy choice off and exclude no host, so only
  // proxyFromEnvironment reads the environment.
  curl_easy_setopt(easy_, CURLOPT_NOPROXY, proxy_ ? proxy_->noProxy.constData() : "");
  // The proxy's reply to CONNECT then never reaches onHeader, so it neither counts toward the head
  // limit nor mixes into reply_.
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  if (const auto &overrides = transportOverrides()) {
    if (overrides->trustedCertificatesPem) {
      // CURL_BLOB_COPY makes libcurl keep its own copy, since blob is a local that ends with this
      // block.
      curl_blob blob{const_cast<char *>(overrides->trustedCertificatesPem->constData()),
                     static_cast<size_t>(overrides->trustedCertificatesPem->size()),
                     CURL_BLOB_COPY};
      curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
    // libcurl does not copy the list, so resolve_ lives with the handle and is freed in the
    // destructor.
    for (const std::string &entry : overrides->resolve) {
      resolve_ = curl_slist_append(resolve_, entry.c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_RESOLVE, resolve_);
  }

  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // Progress must be on for onProgress to be called, and it is what restarts the idle timer while
  // only bytes are sent.
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);

  // The idle timer is restarted by every head line, body piece and change in bytes moved; when it
  // fires, the transfer stops with the idle failure.
  idle_.setSingleShot(true);
  idle_.setTimerType(Qt::PreciseTimer);
  connect(&idle_, &QTimer::timeout, this, [this] {
    stop(NetworkError(idleTimeoutFailure(timeout_), NetworkFailure::idleTimeout));
  });
}

CurlTransfer::~CurlTransfer() {
  // Removing the handle means its done is not called; a done already queued is caught by the
  // QPointer in run.
  if (running_) {
    CurlMulti::instance().remove(easy_);
  }
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
  curl_slist_free_all(resolve_);
  // A raced socket that libcurl never took is still this transfer's to close.
  if (connected_ != CURL_SOCKET_BAD) {
    ::close(connected_);
  }
}

void CurlTransfer::start() {
  idle_.start(timeout_);
  run();
}

void CurlTransfer::run() {
  // Each run, the first and the one after a race, gets only what is left of the shared deadline as
  // libcurl's total time, rounded up. For example, 1.2 ms left gives 2 ms, never 0, which libcurl
  // would read as no limit.
  const auto left = deadline_.ends.remainingTimeAsDuration();
  if (left <= 0ms) {
    stop(NetworkError(deadlineFailure(deadline_.total), NetworkFailure::deadline));
    return;
  }
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  running_ = true;
  // done comes on a later turn, when this transfer may already be gone.
  QPointer<CurlTransfer> self(this);
  CurlMulti::instance().add(easy_, [self](CURLcode result) {
    if (self) {
      self->complete(result);
    }
  });
}

curl_socket_t CurlTransfer::onOpenSocket(void *self, curlsocktype, curl_sockaddr *address) {
  auto *transfer = static_cast<CurlTransfer *>(self);
  // First run: every address libcurl offers is noted and refused. With the 1 ms wait libcurl names
  // the next address at once, so all are collected before it reports CURLE_COULDNT_CONNECT.
  if (!transfer->handingOver_) {
    SocketAddress noted{address->family, address->socktype, address->protocol, address->addrlen};
    // An address larger than the storage is left out rather than copied past its end.
    if (address->addrlen <= sizeof noted.address) {
      std::memcpy(&noted.address, &address->addr, address->addrlen);
      transfer->addresses_.push_back(noted);
    }
    return CURL_SOCKET_BAD;
  }
  if (transfer->connected_ == CURL_SOCKET_BAD) {
    // The raced socket went to the first connection; a further one is libcurl's own.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }
  // handedOver_ remembers the socket, so that onSocketOptions tells libcurl it is already
  // connected and libcurl skips its own connect.
  transfer->handedOver_ = std::exchange(transfer->connected_, CURL_SOCKET_BAD);
  return transfer->handedOver_;
}

int CurlTransfer::onSocketOptions(void *self, curl_socket_t socket, curlsocktype) {
  return socket == static_cast<CurlTransfer *>(self)->handedOver_ ? CURL_SOCKOPT_ALREADY_CONNECTED
                                                                  : CURL_SOCKOPT_OK;
}

void CurlTransfer::raceForAConnection() {
  // From now on onOpenSocket hands over instead of refusing, and complete does not start a second
  // race.
  handingOver_ = true;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline_.ends.remainingTimeAsDuration());
  // The race may take the deadline's remainder or 10 s, whichever is less, and never less than 0.
  race_ =
      std::make_unique<AddressRace>(std::move(addresses_), std::clamp(left, 0ms, kConnectTimeout));
  connect(race_.get(), &AddressRace::finished, this, [this](bool timedOut) {
    // stop may have ended the transfer already.
    if (finished_) {
      return;
    }
    connected_ = race_->takeSocket();
    if (connected_ == CURL_SOCKET_BAD) {
      // A race that ran out of budget counts as a time-out, which failureOf reports as the
      // deadline when that has passed.
      failure_ = failureOf(timedOut ? CURLE_OPERATION_TIMEDOUT : CURLE_COULDNT_CONNECT);
      finish();
      return;
    }
    // The TLS handshake and the proxy tunnel get what is left of the connect time.
    const auto spent = std::chrono::milliseconds(connecting_.elapsed());
    // Example: a race that took 3 s leaves 7 s; one that took all 10 s leaves 1 ms, since 0 would
    // mean libcurl's default.
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                     long(std::max(kConnectTimeout - spent, 1ms).count()));
    // The first run's refused-socket text must not become the detail of a later failure.
    errorText_[0] = '\0';
    run();
  });
  // Started before the race, so that spent covers all of it.
  connecting_.start();
  race_->start();
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self) {
  auto *transfer = static_cast<CurlTransfer *>(self);
  const size_t bytes = size * count;
  // Every header line libcurl passes counts for the whole transfer, interim heads included. With a
  // limit of 65536 bytes, the line that brings the sum to 65537 is refused.
  transfer->idle_.start(transfer->timeout_);
  transfer->headBytes_ += static_cast<qsizetype>(bytes);
  if (transfer->headBytes_ > transfer->limits_.maxHeadBytes) {
    transfer->failure_ =
        NetworkError(replyHeadTooLargeFailure(), NetworkFailure::replyHeadTooLarge);
    // Returning fewer bytes than given makes libcurl abort; failure_, set first, is what complete
    // reports instead of libcurl's write error.
    return 0;
  }
  return transfer->takeHeaderLine(QByteArrayView(data, static_cast<qsizetype>(bytes))) ? bytes : 0;
}

bool CurlTransfer::takeHeaderLine(QByteArrayView line) {
  while (line.endsWith('\n') || line.endsWith('\r')) {
    line.chop(1);
  }
  if (line.startsWith("HTTP/")) {
    // A new head: an interim reply's fields are not the reply's.
    reply_ = RawHttpResponse();
    statusSeen_ = true;
    finalHeadRead_ = false;
    // Example: "HTTP/1.1 404 Not Found" gives 404 and "Not Found", and "HTTP/1.1 200" gives 200
    // and an empty phrase. A code that is not a number reads as 0.
    const QByteArrayView rest = line.sliced(line.indexOf(' ') + 1);
    const qsizetype space = rest.indexOf(' ');
    reply_.statusCode = (space < 0 ? rest : rest.first(space)).toByteArray().toInt();
    reply_.reasonPhrase = space < 0 ? QByteArray() : rest.sliced(space + 1).toByteArray().trimmed();
    return true;
  }
  if (line.isEmpty()) {
    // The end of a head. A body announced over the bound is refused before it comes.
    curl_off_t length = -1;
    // libcurl gives -1 when the head has no Content-Length, which passes. Interim heads and HEAD
    // replies are not checked, since their length announces no body here. Example: a bound of 16
    // MiB refuses Content-Length 20000000.
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (reply_.statusCode >= 200 && !noBody_ && length > limits_.maxBodyBytes) {
      failure_ = NetworkError(replyTooLargeFailure(), NetworkFailure::replyTooLarge);
      return false;
    }
    // Only a final head counts, for wholeReplyRead.
    finalHeadRead_ = reply_.statusCode >= 200;
    return true;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !reply_.headers.fields().empty()) {
    // A folded line continues the field before it.
    auto fields = reply_.headers.fields();
    fields.back().second += ' ' + line.toByteArray().trimmed();
    reply_.headers = HttpHeaders();
    for (auto &[name, value] : fields) {
      reply_.headers.add(name, value);
    }
    return true;
  }
  const qsizetype colon = line.indexOf(':');
  // A line without a colon, or with the colon first, is skipped.
  if (colon > 0) {
    reply_.headers.add(line.first(colon).toByteArray().trimmed(),
                       line.sliced(colon + 1).toByteArray().trimmed());
  }
  return true;
}

size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *self) {
  auto *transfer = static_cast<CurlTransfer *>(self);
  const size_t bytes = size * count;
  transfer->idle_.start(transfer->timeout_);
  // Checked before appending, so nothing over the bound is kept: with a bound of 10, a body of 8
  // followed by a piece of 3 is refused.
  if (transfer->reply_.body.size() + static_cast<qsizetype>(bytes) >
      transfer->limits_.maxBodyBytes) {
    transfer->failure_ = NetworkError(replyTooLargeFailure(), NetworkFailure::replyTooLarge);
    return 0;
  }
  transfer->reply_.body.append(data, static_cast<qsizetype>(bytes));
  return bytes;
}

int CurlTransfer::onProgress(void *self, curl_off_t, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded) {
  auto *transfer = static_cast<CurlTransfer *>(self);
  // libcurl calls this often when nothing moves, and only a change restarts the idle timer, else
  // it could never fire. moved_ also tells failureOf whether the request went out.
  if (downloaded + uploaded != transfer->moved_) {
    transfer->moved_ = downloaded + uploaded;
    transfer->idle_.start(transfer->timeout_);
  }
  return 0;
}

void CurlTransfer::complete(CURLcode result) {
  running_ = false;
  // Only the first run's refused sockets lead to a race; a connect failure after handing over is
  // reported as it is.
  if (!failure_ && !handingOver_ && result == CURLE_COULDNT_CONNECT && !addresses_.empty()) {
    raceForAConnection();
    return;
  }
  // A failure set by a callback or the race wins over libcurl's result, which for a refused
  // callback is only an aborted transfer.
  if (failure_) {
    finish();
    return;
  }
  if (result == CURLE_OK) {
    if (proxy_ && reply_.statusCode == 407) {
      // Only a proxy asks for proxy credentials; the reply is not the server's.
      failure_ = NetworkError(proxyWantsCredentialsFailure(proxy_->shownAs, proxy_->variable,
                                                           proxy_->address.contains('@')));
    } else {
      response_ = std::move(reply_);
    }
    finish();
    return;
  }
  if ((result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR) && wholeReplyRead()) {
    // The server answered before it had read the whole body (an early 413) and closed: libcurl
    // fails on sending the rest, but the reply is all there.
    response_ = std::move(reply_);
    finish();
    return;
  }
  failure_ = failureOf(result);
  finish();
}

bool CurlTransfer::wholeReplyRead() const {
  if (!finalHeadRead_) {
    return false;
  }
  // A missing or non-numeric Content-Length leaves known false. Example: Content-Length 42 with 42
  // body bytes read is whole; with 41 it is not.
  bool known = false;
  const qlonglong length = reply_.headers.value("content-length").value_or("").toLongLong(&known);
  return known && length == reply_.body.size();
}

NetworkError CurlTransfer::failureOf(CURLcode result) const {
  const QString server = serverOf(url_);
  // libcurl's error buffer says more than the generic text of the code when it holds anything.
  const std::string detail = errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(result);
  long tunnelStatus = 0;
  // The status of the proxy's answer to CONNECT, or 0 when no tunnel was asked for.
  curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
  if (proxy_ && tunnelStatus >= 300) {
    // 407 is the standard answer; some proxies (tinyproxy) answer 401 to wrong credentials.
    if (tunnelStatus == 407 || tunnelStatus == 401) {
      return NetworkError(proxyWantsCredentialsFailure(proxy_->shownAs, proxy_->variable,
                                                       proxy_->address.contains('@')));
    }
    return NetworkError(
        proxyRefusedFailure(proxy_->shownAs, server, proxy_->variable, int(tunnelStatus)));
  }
  // libcurl names the host it failed to reach: the proxy's when it went through one.
  const bool atProxy =
      proxy_ && QString::fromStdString(detail).startsWith(
                    QStringLiteral("Failed to connect to ") +
                    QUrl::fromEncoded(proxy_->address.contains("://") ? proxy_->address
                                                                      : "http://" + proxy_->address)
                        .host() +
                    QStringLiteral(" port "));
  switch (result) {
  case CURLE_OPERATION_TIMEDOUT:
    // libcurl's total time-out was set to the deadline's remainder, so an expired deadline means
    // the time-out was that one and not the connect time-out.
    if (deadline_.ends.hasExpired()) {
      return NetworkError(deadlineFailure(deadline_.total), NetworkFailure::deadline);
    }
    return NetworkError(atProxy ? proxyNotReachedFailure(proxy_->shownAs, proxy_->variable)
                                : noConnectionFailure(server));
  case CURLE_COULDNT_RESOLVE_PROXY:
    return NetworkError(proxyNotReachedFailure(proxy_ ? proxy_->shownAs : QString(),
                                               proxy_ ? proxy_->variable : QString()));
  case CURLE_COULDNT_RESOLVE_HOST:
    return NetworkError(hostNotFoundFailure(url_.host()));
  case CURLE_COULDNT_CONNECT:
    return NetworkError(atProxy ? proxyNotReachedFailure(proxy_->shownAs, proxy_->variable)
                                : noConnectionFailure(server));
  case CURLE_GOT_NOTHING:
    return NetworkError(closedUnansweredFailure());
  case CURLE_PARTIAL_FILE:
    return NetworkError(cutShortFailure());
  case CURLE_PEER_FAILED_VERIFICATION:
    return NetworkError(untrustedCertificateFailure(url_.host()));
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
    return NetworkError(secureConnectionFailure(url_.host()));
  case CURLE_UNSUPPORTED_PROTOCOL:
    // What libcurl says of a reply without a status line ("HTTP/0.9").
    return NetworkError(malformedReplyFailure("no HTTP/1 status line"));
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_BAD_CONTENT_ENCODING:
    return NetworkError(malformedReplyFailure(detail));
  case CURLE_RECV_ERROR:
  case CURLE_SEND_ERROR:
    // libcurl's words are the only sign of a broken chunked body.
    if (QString::fromStdString(detail).contains(QStringLiteral("chunked-encoding"))) {
      return NetworkError(malformedReplyFailure(detail));
    }
    // If a status line arrived, the reply was cut short. If no head byte came but bytes moved
    // (sent or received), the request went out and the close came before any answer. Otherwise the
    // connection failed before the request left.
    if (statusSeen_) {
      return NetworkError(cutShortFailure());
    }
    if (headBytes_ == 0 && moved_ > 0) {
      return NetworkError(closedUnansweredFailure());
    }
    return NetworkError(connectionLostFailure(server));
  default:
    return NetworkError(requestFailedFailure(server, detail));
  }
}

void CurlTransfer::stop(NetworkError failure) {
  // The handle leaves the multi handle so libcurl calls nothing more. The race goes too, so its
  // queued finished never arrives.
  if (running_) {
    CurlMulti::instance().remove(easy_);
    running_ = false;
  }
  race_.reset();
  failure_ = std::move(failure);
  // As from libcurl, on a later turn.
  QMetaObject::invokeMethod(this, &CurlTransfer::finish, Qt::QueuedConnection);
}

void CurlTransfer::finish() {
  // stop queues finish, and the race handler or complete may call it too; only the first call
  // emits finished.
  if (finished_) {
    return;
  }
  idle_.stop();
  finished_ = true;
  emit finished();
}

} // namespace platform
