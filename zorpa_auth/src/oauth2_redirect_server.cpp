/*
 * Runs a one-time loopback HTTP listener that receives the browser's OAuth2 redirect and turns it
 * into an AuthSession. start() opens the listener, draws a fresh random state value and returns
 * the callback URL that carries it. Each incoming request goes through State::handle, which checks
 * the path and the state value before reading the session fields. Every outcome lands in one
 * shared State: its result is failed by time-out, stop, replacement or an error callback, or
 * completed after a short pause on success, and result() awaits it. Starting a new attempt fails
 * and closes any older one still listening.
 */
#include "zorpa_auth/oauth2_redirect_server.h"

#include "engine/async.h"
#include "loopback_http_listener.h"

#include "runtime/clock.h"
#include "zorpa_utils/errors.h"
#include "runtime/lifetime.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <stdexcept>

namespace zorpa_auth {

namespace {

// The only path served; every other path gets 404.
constexpr const char *kCallbackPath = "/callback";
constexpr const char *kStateParameter = "state";
constexpr const char *kHtml = "text/html; charset=utf-8";
constexpr const char *kText = "text/plain; charset=utf-8";

// The page the browser shows after a successful sign-on; it closes its own window.
constexpr const char *kSuccessPage = "<!DOCTYPE html>\n"
                                     "<html>\n"
                                     "  <body style=\"font-family: sans-serif\">\n"
                                     "    <h2>Login successful</h2>\n"
                                     "    <p>You can close this window.</p>\n"
                                     "    <script>window.close();</script>\n"
                                     "  </body>\n"
                                     "</html>\n";

// Replaces the five HTML-special characters with entities so the provider's error text shows as
// plain text in the failure page, e.g. a<b becomes a&lt;b; every other character passes through.
QByteArray escapeHtml(const QString &text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '&':
      escaped += QLatin1String("&amp;");
      break;
    case '<':
      escaped += QLatin1String("&lt;");
      break;
    case '>':
      escaped += QLatin1String("&gt;");
      break;
    case '"':
      escaped += QLatin1String("&quot;");
      break;
    case '\'':
      escaped += QLatin1String("&#39;");
      break;
    default:
      escaped += c;
    }
  }
  return escaped.toUtf8();
}

// 32 random bytes from the system's source, URL-safe.
std::string randomStateValue() {
  // fillRange writes 32 / 4 = 8 quint32 values, covering all 32 bytes; unpadded URL-safe Base64
  // turns them into 43 characters that need no escaping in the query string.
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                        bytes.size() / sizeof(quint32));
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

// Compares without stopping at the first difference, so that the time taken tells nothing.
bool sameSecret(const QByteArray &given, const std::string &expected) {
  // The length is checked directly; only equal-length values are compared byte by byte.
  if (given.size() != static_cast<qsizetype>(expected.size())) {
    return false;
  }
  unsigned char difference = 0;
  // Each differing byte sets bits in difference, which stays 0 only when all bytes match.
  for (qsizetype i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[static_cast<std::size_t>(i)]);
  }
  return difference == 0;
}

} // namespace

struct OAuth2RedirectServer::State {
  // How long start() waits for a callback before failing the attempt.
  std::chrono::milliseconds timeout;
  // Created once with the State; start() never replaces it, so result() and isCompleted() always
  // see the same outcome.
  std::shared_ptr<engine::OneShotResult<AuthSession>> result =
      std::make_shared<engine::OneShotResult<AuthSession>>();
  // A QPointer, so a listener deleted elsewhere reads as null; non-null means listening, which
  // start(), stop() and isListening() test.
  QPointer<detail::LoopbackHttpListener> server;
  // 0 whenever nothing listens.
  quint16 port = 0;
  // Drawn anew by each start(); a callback must echo it exactly.
  std::string stateValue;
  // Cleared once a callback has been accepted: a second one, even with the right value, is
  // refused.
  bool accepting = false;
  // Timers of the current listening period (time-out, completion pause).
  std::unique_ptr<runtime::Lifetime> listening;

  explicit State(std::chrono::milliseconds timeout) : timeout(timeout) {}

  void fail(const std::string &message) {
    result->fail(std::make_exception_ptr(zorpa_utils::StateError(message)));
  }

  // Closes the port at once; answers already sent go out, and their connections go with the
  // listener on the next turn of the event loop (this may run inside one of its requests).
  void close() {
    // Dropping the lifetime cancels the pending time-out or completion timer before the listener
    // is torn down.
    listening.reset();
    accepting = false;
    port = 0;
    if (server) {
      server->close();
      // deleteLater rather than delete, because close() can run from inside the listener's own
      // request handler.
      server->deleteLater();
      server = nullptr;
    }
  }

  void handle(const QUrl &target, QTcpSocket *socket);
};

namespace {
// The attempt that listened last; a new attempt stops it.
std::weak_ptr<OAuth2RedirectServer::State> &latestAttempt() {
  static std::weak_ptr<OAuth2RedirectServer::State> latest;
  return latest;
}
} // namespace

// Replies of 404, 403 and 400 leave the attempt listening, so a stray or malformed request cannot
// end it; only an error callback or a complete, valid one does.
void OAuth2RedirectServer::State::handle(const QUrl &target, QTcpSocket *socket) {
  if (target.path() != QLatin1String(kCallbackPath)) {
    detail::writeReply(socket, 404, kText, "Not Found");
    return;
  }
  const QUrlQuery query(target);
  const QByteArray givenState = query.queryItemValue(kStateParameter, QUrl::FullyDecoded).toUtf8();
  if (!accepting || !query.hasQueryItem(kStateParameter) || !sameSecret(givenState, stateValue)) {
    // Not this attempt's callback: refused, and the attempt goes on.
    detail::writeReply(socket, 403, kText, "Invalid state");
    return;
  }
  // An error from the provider ends the attempt: accepting is cleared first so no later callback
  // is taken, the escaped text is shown, and the result fails.
  if (query.hasQueryItem("error")) {
    const QString error = query.queryItemValue("error", QUrl::FullyDecoded);
    accepting = false;
    detail::writeReply(socket, 200, kHtml, "<h2>Login failed</h2><p>" + escapeHtml(error) + "</p>");
    fail("OAuth2 error: " + error.toStdString());
    close();
    return;
  }
  // All three fields must be present; e.g. a callback with session_id and token but no expires_at
  // gets 400 and the attempt goes on.
  for (const char *required : {"session_id", "token", "expires_at"}) {
    if (!query.hasQueryItem(required)) {
      detail::writeReply(socket, 400, kText, "Missing code or state");
      return;
    }
  }
  const auto expiresAt = DateTime::tryParseIso8601(
      query.queryItemValue("expires_at", QUrl::FullyDecoded).toStdString());
  // An unparseable expiry also leaves the attempt open for a correct callback.
  if (!expiresAt) {
    detail::writeReply(socket, 400, kText, "Invalid expires_at");
    return;
  }
  AuthSession session{query.queryItemValue("session_id", QUrl::FullyDecoded).toStdString(),
                      query.queryItemValue("token", QUrl::FullyDecoded).toStdString(), *expiresAt};
  // Cleared before the reply, so a repeated callback during the pause gets 403.
  accepting = false;
  detail::writeReply(socket, 200, kHtml, kSuccessPage);
  // A fresh lifetime: the time-out no longer applies, the pause ends with the listening period.
  listening = std::make_unique<runtime::Lifetime>();
  // The lambda captures this; its timer is tied to listening, which close() and the State's
  // destruction reset, so it cannot fire afterwards.
  runtime::Clock::current().singleShot(kCompletionPause, *listening,
                                           [this, session = std::move(session)] {
                                             result->complete(session);
                                             close();
                                           });
}

OAuth2RedirectServer::OAuth2RedirectServer(std::chrono::milliseconds timeout)
    : state_(std::make_shared<State>(timeout)) {}

// Destroying a listening server fails its result as stopped before closing.
OAuth2RedirectServer::~OAuth2RedirectServer() {
  stop();
}

std::string OAuth2RedirectServer::start() {
  // A second start() while listening throws; after close() or stop() it may be called again.
  if (state_->server) {
    throw zorpa_utils::StateError("Server already running");
  }
  // Another instance still listening is failed and closed, so only the newest attempt holds a
  // port.
  if (const auto previous = latestAttempt().lock(); previous && previous != state_) {
    if (previous->server) {
      previous->fail("OAuth2 sign-on was replaced by a newer attempt");
      previous->close();
    }
  }
  const std::weak_ptr<State> weak = state_;
  auto *server = new detail::LoopbackHttpListener(
      {kMaxRequestHeadBytes, kMaxOpenConnections, kConnectionTimeout},
      [weak](const QUrl &target, QTcpSocket *socket) {
        if (const auto state = weak.lock()) {
          state->handle(target, socket);
        } else {
          socket->abort();
        }
      });
  // listen() returns 0 on failure; the listener is deleted here since no State holds it yet.
  const quint16 port = server->listen();
  if (port == 0) {
    delete server;
    throw std::runtime_error("Could not listen on 127.0.0.1 for the sign-on callback");
  }
  const QString address = server->address();
  state_->server = server;
  state_->port = port;
  state_->stateValue = randomStateValue();
  state_->accepting = true;
  state_->listening = std::make_unique<runtime::Lifetime>();
  // The timer ends with the listening period, and the lambda only runs while the state lives.
  State *state = state_.get();
  runtime::Clock::current().singleShot(state_->timeout, *state_->listening, [state] {
    state->fail("OAuth2 sign-on timed out");
    state->close();
  });
  // Recorded only after listening succeeded.
  latestAttempt() = state_;
  return "http://" + address.toStdString() + ":" + std::to_string(port) + kCallbackPath + "?" +
         kStateParameter + "=" + state_->stateValue;
}

void OAuth2RedirectServer::stop() {
  // Stopping twice, or after the attempt ended, changes nothing.
  if (!state_->server) {
    return;
  }
  state_->fail("OAuth2 sign-on was stopped");
  state_->close();
}

bool OAuth2RedirectServer::isListening() const {
  return state_->server != nullptr;
}

quint16 OAuth2RedirectServer::port() const {
  return state_->port;
}

QCoro::Task<AuthSession> OAuth2RedirectServer::result() const {
  QCoro::Task<AuthSession> waiting = state_->result->wait();
  AuthSession session = co_await std::move(waiting);
  co_return session;
}

bool OAuth2RedirectServer::isCompleted() const {
  return state_->result->isDone();
}

} // namespace zorpa_auth
