#pragma once

#include "zorpa_auth/auth_session.h"

#include <QCoroTask>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <string>

namespace zorpa_auth {

// The loopback end of a single sign-on in the system browser: a one-shot HTTP server on
// 127.0.0.1 (a port chosen by the system) that receives the new session at "/callback" and
// hands it over once.
//
//   OAuth2RedirectServer server;
//   const std::string callback = server.start();
//   // open loginController.createOauth2SignInUrl(callback, provider) in the browser
//   AuthSession session = co_await server.result();
//
// The callback address carries a random "state" value of this attempt; only a callback with
// that value is accepted, and only one. A valid callback answers a page, and the session
// completes `result` 500 ms later (so that the browser has the page before the port closes);
// an "error" callback answers a failure page and fails `result` at once. Either way the server
// then closes its port. The attempt fails when no valid callback arrives in time (on the
// application clock), when it is stopped, and when another attempt starts: only one sign-on
// listens at a time. The parameters are checked before any page is sent.
//
// Any local process can connect, so what a connection may cost is bounded: one request per
// connection, a request head of at most kMaxRequestHeadBytes (431 past it), no body (413), only
// GET (405 for any other method), and kConnectionTimeout on the application clock from a
// connection's opening to its whole request head (and to its closing once answered). Of open
// connections at most kMaxOpenConnections are kept: one more closes the oldest, so that
// connections other programs hold open do not keep out the browser's callback. Main thread only.
class OAuth2RedirectServer {
public:
  static constexpr std::chrono::milliseconds kCompletionPause{500};
  static constexpr std::chrono::milliseconds kDefaultTimeout{std::chrono::minutes(5)};
  static constexpr qsizetype kMaxRequestHeadBytes = 8 * 1024;
  static constexpr int kMaxOpenConnections = 8;
  static constexpr std::chrono::milliseconds kConnectionTimeout{std::chrono::seconds(2)};

  explicit OAuth2RedirectServer(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Stops the server; a result still open fails.
  ~OAuth2RedirectServer();
  OAuth2RedirectServer(const OAuth2RedirectServer &) = delete;
  OAuth2RedirectServer &operator=(const OAuth2RedirectServer &) = delete;

  // Listens on 127.0.0.1 and returns "http://127.0.0.1:<port>/callback?state=<value>". Stops
  // the server of an earlier attempt that still listens. Throws zorpa_utils::StateError
  // ("Server already running") while this one listens, and std::runtime_error when it cannot
  // listen.
  std::string start();
  // Closes the port and drops open connections; a result still open fails with
  // zorpa_utils::StateError. Does nothing when not listening.
  void stop();

  bool isListening() const;
  // The bound port while listening, else 0.
  quint16 port() const;

  // Completes with the session of the first valid callback. Fails with zorpa_utils::StateError:
  // "OAuth2 error: <error text>" for an error callback, or a line saying that the attempt timed
  // out, was stopped or was replaced by a newer one. May be awaited any number of times.
  QCoro::Task<AuthSession> result() const;
  bool isCompleted() const;

  struct State;

private:
  std::shared_ptr<State> state_;
};

} // namespace zorpa_auth
