/*
 * Tests the loopback redirect server that ends an OAuth2 sign-on. It checks the callback address
 * the server hands out and its answers to valid, refused and malformed requests. It also checks
 * how many idle connections the server keeps and for how long, and each way an attempt can end.
 * Each test starts a server, watches its result task through a shared Outcome, and sends requests
 * with the HTTP client, a browser-like network manager, or raw sockets. The helper advance moves
 * the manual clock and then runs queued events, so pauses, connection deadlines and the time-out
 * are checked to the millisecond. The last test runs a whole sign-on through the development
 * backend and hands the session to the login controller.
 */
#include "zorpa_auth/oauth2_redirect_server.h"
#include "zorpa_auth/zorpa_auth_bloc.h"

#include "auth_test_support.h"

#include "lorvo_server/http_client.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace zorpa_auth {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

// The exact page served for a valid callback. Its script asks the browser to close the window.
constexpr const char *kSuccessPage = "<!DOCTYPE html>\n"
                                     "<html>\n"
                                     "  <body style=\"font-family: sans-serif\">\n"
                                     "    <h2>Login successful</h2>\n"
                                     "    <p>You can close this window.</p>\n"
                                     "    <script>window.close();</script>\n"
                                     "  </body>\n"
                                     "</html>\n";

// What a server's result came to, once it did.
struct Outcome {
  // Set only once the result task has finished, with either a session or an error text.
  bool done = false;
  std::optional<AuthSession> session;
  std::string error;
};

// Awaits the server's result and records it. Only a StateError is stored as an error text.
QCoro::Task<> watchResult(QCoro::Task<AuthSession> result, std::shared_ptr<Outcome> outcome) {
  try {
    outcome->session = co_await std::move(result);
  } catch (const zorpa_utils::StateError &error) {
    outcome->error = error.what();
  }
  outcome->done = true;
}

class RedirectServerTest : public test::AuthFixture {
protected:
  std::shared_ptr<Outcome> watch(const OAuth2RedirectServer &server) {
    auto outcome = std::make_shared<Outcome>();
    // The watching task runs detached. The shared Outcome lets the test read the result after
    // watch has returned.
    runtime::fireAndForget(watchResult(server.result(), outcome), "watching a sign-on");
    return outcome;
  }

  lorvo_server::RawHttpResponse get(const std::string &url) {
    // A plain GET through the project's HTTP client, with no headers and no body.
    return runTask(http.send({"GET", QString::fromStdString(url), {}, std::nullopt}));
  }

  // What a browser does with `url`: it follows redirects to any origin (our own client follows
  // none there).
  static lorvo_server::RawHttpResponse browse(const std::string &url) {
    QNetworkAccessManager browser;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // This policy follows redirects to other origins and refuses only a step down from https to
    // http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(browser.get(request));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    lorvo_server::RawHttpResponse response;
    response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    return response;
  }

  // The callback address with these query items added.
  static std::string withQuery(const std::string &callback,
                               std::initializer_list<std::pair<QString, QString>> items) {
    QUrl url(QString::fromStdString(callback));
    QUrlQuery query(url);
    for (const auto &[key, value] : items) {
      // Values are percent-encoded first, so &, <, quotes and spaces survive as data in the query.
      query.addQueryItem(key, QString(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
  }

  static std::string validCallback(const std::string &callback) {
    return withQuery(
        callback,
        {{"session_id", "s1"}, {"token", "t1"}, {"expires_at", "2030-01-02T03:04:05.000Z"}});
  }

  // Replaces the whole query with only this state and drops the real one.
  static std::string withState(const std::string &callback, const QString &state) {
    QUrl url(QString::fromStdString(callback));
    url.setQuery(QUrlQuery{{"state", state}});
    return url.toString(QUrl::FullyEncoded).toStdString();
  }

  // Timers due after the clock moves fire only when queued events run, so both happen together.
  void advance(std::chrono::milliseconds by) {
    clock->advance(by);
    testing_support::drainEvents();
  }

  // A closed port makes the client raise NetworkError. Any answer, even an error status, means
  // something still listens.
  bool portIsClosed(quint16 port) {
    try {
      get("http://127.0.0.1:" + std::to_string(port) + "/callback");
    } catch (const lorvo_server::NetworkError &) {
      return true;
    }
    return false;
  }

  lorvo_server::HttpClient http;
};

TEST_F(RedirectServerTest, TheCallbackAddressIsOnLoopbackWithARandomStatePerAttempt) {
  OAuth2RedirectServer first;
  const QUrl one(QString::fromStdString(first.start()));
  EXPECT_EQ(one.scheme(), "http");
  EXPECT_EQ(one.host(), "127.0.0.1");
  EXPECT_EQ(one.port(), first.port());
  // The server reports the port it actually got from the system, never 0 while listening.
  EXPECT_NE(first.port(), 0);
  EXPECT_EQ(one.path(), "/callback");
  const QString state = QUrlQuery(one).queryItemValue("state");
  // 256 bits at 6 bits per URL-safe character need at least 43 characters.
  EXPECT_GE(state.size(), 43) << "256 random bits";
  // Starting a running server throws StateError with this message.
  EXPECT_THROW(first.start(), zorpa_utils::StateError);
  try {
    first.start();
  } catch (const zorpa_utils::StateError &error) {
    EXPECT_STREQ(error.what(), "Server already running");
  }

  // A second server gets its own port and a different state.
  OAuth2RedirectServer second;
  const QUrl two(QString::fromStdString(second.start()));
  EXPECT_NE(QUrlQuery(two).queryItemValue("state"), state);
  EXPECT_NE(two.port(), one.port());
}

TEST_F(RedirectServerTest, AValidCallbackCompletesOnceAfterThePauseAndClosesThePort) {
  OAuth2RedirectServer server;
  const std::string callback = server.start();
  const quint16 port = server.port();
  const auto outcome = watch(server);

  // The first valid callback is answered at once with the success page as UTF-8 HTML.
  const auto page = get(validCallback(callback));
  EXPECT_EQ(page.statusCode, 200);
  EXPECT_EQ(page.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
  EXPECT_EQ(page.body, kSuccessPage);

  // During the pause the server still answers, but accepts no second callback.
  EXPECT_EQ(get(validCallback(callback)).statusCode, 403);
  EXPECT_EQ(get("http://127.0.0.1:" + std::to_string(port) + "/favicon.ico").statusCode, 404);
  // The result is held back for kCompletionPause. 1 ms before it, nothing has completed and the
  // port still listens.
  advance(OAuth2RedirectServer::kCompletionPause - 1ms);
  EXPECT_FALSE(outcome->done);
  EXPECT_TRUE(server.isListening());

  // At the pause the result completes, the server stops listening, its port reads 0, and
  // connections are refused.
  advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->session.has_value()) << outcome->error;
  EXPECT_EQ(*outcome->session, (AuthSession{"s1", "t1", DateTime::utc(2030, 1, 2, 3, 4, 5)}));
  EXPECT_FALSE(server.isListening());
  EXPECT_EQ(server.port(), 0);
  EXPECT_TRUE(portIsClosed(port));
  // A later await sees the same session.
  EXPECT_EQ(runTask(server.result()), *outcome->session);
}

TEST_F(RedirectServerTest, AnErrorCallbackShowsTheEscapedTextAndFailsAtOnce) {
  OAuth2RedirectServer server;
  const std::string callback = server.start();
  const quint16 port = server.port();
  const auto outcome = watch(server);
  // The text holds <, >, &, double and single quotes, so the failure page must escape each of
  // them.
  const QString error = R"(<script>alert("x")</script> & 'y')";

  const auto page = get(withQuery(callback, {{"error", error}, {"session_id", "s1"}}));
  EXPECT_EQ(page.statusCode, 200);
  EXPECT_EQ(page.headers.value("content-type"), QByteArray("text/html; charset=utf-8"));
  EXPECT_EQ(page.body, "<h2>Login failed</h2><p>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; "
                       "&amp; &#39;y&#39;</p>");
  // An error callback with the right state fails the attempt without waiting for the pause, and
  // closes the port.
  ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
  EXPECT_FALSE(outcome->session.has_value());
  EXPECT_EQ(outcome->error, "OAuth2 error: " + error.toStdString());
  EXPECT_TRUE(portIsClosed(port));
}

TEST_F(RedirectServerTest, RefusedRequestsLeaveTheAttemptListening) {
  OAuth2RedirectServer server;
  const std::string callback = server.start();
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
  const auto outcome = watch(server);
  struct Case {
    const char *what;
    std::string url;
    int status;
    QByteArray body;
  };
  // The path is checked first (404), then the state (403), then the three session fields (400),
  // then the expiry's format. An error parameter without the state is still refused as a bad
  // state. None of these refusals stops the server.
  const Case cases[] = {
      {"another path", origin + "/favicon.ico", 404, "Not Found"},
      {"the callback path below another", origin + "/x/callback", 404, "Not Found"},
      {"no state", origin + "/callback?session_id=s&token=t&expires_at=2030-01-01T00:00:00Z", 403,
       "Invalid state"},
      {"another state", validCallback(withState(callback, "forged")), 403, "Invalid state"},
      {"an error without the state", origin + "/callback?error=boom", 403, "Invalid state"},
      {"no token", withQuery(callback, {{"session_id", "s"}, {"expires_at", "2030-01-01"}}), 400,
       "Missing code or state"},
      {"no session id", withQuery(callback, {{"token", "t"}, {"expires_at", "2030-01-01"}}), 400,
       "Missing code or state"},
      {"no expiry", withQuery(callback, {{"session_id", "s"}, {"token", "t"}}), 400,
       "Missing code or state"},
      {"an expiry that is no date-time",
       withQuery(callback, {{"session_id", "s"}, {"token", "t"}, {"expires_at", "tomorrow"}}), 400,
       "Invalid expires_at"},
  };
  for (const auto &c : cases) {
    const auto answer = get(c.url);
    EXPECT_EQ(answer.statusCode, c.status) << c.what;
    EXPECT_EQ(answer.body, c.body) << c.what;
    EXPECT_TRUE(server.isListening()) << c.what;
  }
  // Two full pauses pass without completion, so no refused request started one.
  advance(OAuth2RedirectServer::kCompletionPause * 2);
  EXPECT_FALSE(outcome->done);

  // A valid callback sent after all the refusals still completes the attempt.
  EXPECT_EQ(get(validCallback(callback)).statusCode, 200);
  advance(OAuth2RedirectServer::kCompletionPause);
  ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->session.has_value()) << outcome->error;
}

// A connection written to by hand, for requests no HTTP client would send.
class RawConnection {
public:
  // Connecting starts here. Callers that need the connection established wait with waitConnected.
  explicit RawConnection(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }

  void send(const QByteArray &bytes) { socket_.write(bytes); }
  // Runs the event loop until the server has closed the connection; what it answered.
  QByteArray answerUntilClosed() {
    EXPECT_TRUE(waitUntil([&] {
      // Reading inside the wait collects data that arrives before the close.
      answer_ += socket_.readAll();
      return socket_.state() == QAbstractSocket::UnconnectedState;
    }));
    answer_ += socket_.readAll();
    return answer_;
  }
  bool isOpen() { return socket_.state() == QAbstractSocket::ConnectedState; }
  bool waitConnected() {
    return waitUntil([&] { return isOpen(); });
  }

private:
  QTcpSocket socket_;
  QByteArray answer_;
};

QByteArray targetOf(const std::string &url) {
  // Only the path and query of a URL, as they appear in a request line.
  return QUrl(QString::fromStdString(url)).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

TEST_F(RedirectServerTest, RequestsThatAreTooLargeOrNotAGetAreRefusedAndCompleteNothing) {
  OAuth2RedirectServer server;
  const std::string callback = server.start();
  const QByteArray valid = targetOf(validCallback(callback));
  const auto outcome = watch(server);
  // A padding value of kMaxRequestHeadBytes on its own already pushes any head past the limit.
  const QByteArray padding(OAuth2RedirectServer::kMaxRequestHeadBytes, 'a');
  // Oversized heads get 431, whether they end or not. A body, by length or chunked, gets 413, and
  // methods other than GET get 405. An empty or non-HTTP request line gets 400. Most cases carry a
  // valid callback target, so only the refusal keeps the attempt from completing.
  const struct {
    const char *what;
    QByteArray request;
    QByteArray statusLine;
  } cases[] = {
      {"a head past the limit", "GET " + valid + " HTTP/1.1\r\nX-Pad: " + padding + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {"a head that never ends", "GET /callback HTTP/1.1\r\nX-Pad: " + padding + padding + padding,
       "HTTP/1.1 431 "},
      {"a valid callback with a body",
       "GET " + valid + " HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 413 "},
      {"a valid callback with a chunked body",
       "GET " + valid + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 413 "},
      {"a valid callback posted", "POST " + valid + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 405 "},
      {"a valid callback as HEAD", "HEAD " + valid + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 "},
      {"no request line", "\r\n\r\n", "HTTP/1.1 400 "},
      {"not HTTP", "GET " + valid + " SPDY/3\r\n\r\n", "HTTP/1.1 400 "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection connection(server.port());
    connection.send(c.request);
    const QByteArray answer = connection.answerUntilClosed();
    EXPECT_TRUE(answer.startsWith(c.statusLine)) << answer.left(80).constData();
    EXPECT_TRUE(server.isListening());
  }
  advance(OAuth2RedirectServer::kCompletionPause * 2);
  EXPECT_FALSE(outcome->done) << "a refused request completed the sign-on";

  // A head just within the limit is read.
  const QByteArray start = "GET " + valid + " HTTP/1.1\r\nX-Pad: ";
  const QByteArray fits =
      start + QByteArray(OAuth2RedirectServer::kMaxRequestHeadBytes - start.size() - 4, 'a') +
      "\r\n\r\n";
  ASSERT_EQ(fits.size(), OAuth2RedirectServer::kMaxRequestHeadBytes);
  RawConnection connection(server.port());
  connection.send(fits);
  // A head of exactly the limit is accepted and completes the attempt after the pause.
  EXPECT_TRUE(connection.answerUntilClosed().startsWith("HTTP/1.1 200 OK\r\n"));
  advance(OAuth2RedirectServer::kCompletionPause);
  ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->session.has_value()) << outcome->error;
}

TEST_F(RedirectServerTest, TheCallbackIsServedWhileOtherProgramsHoldConnectionsOpen) {
  OAuth2RedirectServer server;
  const std::string callback = server.start();
  const auto outcome = watch(server);
  // Three times as many idle connections as are kept, none of them ever finished.
  const int held = 3 * OAuth2RedirectServer::kMaxOpenConnections;
  std::vector<std::unique_ptr<RawConnection>> idle;
  // Every second connection sends a partial request line and the others send nothing. Neither kind
  // ever finishes a head.
  for (int i = 0; i < held; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(idle.back()->waitConnected());
    if (i % 2 == 0) {
      idle.back()->send("GET /callback HTTP/1.1\r\n");
    }
    testing_support::drainEvents();
  }

  // No time passes: the idle connections are still within their deadline.
  EXPECT_EQ(get(validCallback(callback)).statusCode, 200);
  // The callback's own connection counts toward the limit, so all but kMaxOpenConnections - 1 idle
  // ones are closed, oldest first. For example, with a limit of 4, 12 are held, 9 are closed and
  // the newest 3 stay open.
  const int closed = held - (OAuth2RedirectServer::kMaxOpenConnections - 1);
  for (int i = 0; i < closed; ++i) {
    // A connection closed to make room gets no answer at all.
    EXPECT_TRUE(idle[i]->answerUntilClosed().isEmpty()) << "the oldest ones make room: " << i;
  }
  for (int i = closed; i < held; ++i) {
    EXPECT_TRUE(idle[i]->isOpen()) << "a newer one was closed before an older one: " << i;
  }
  advance(OAuth2RedirectServer::kCompletionPause);
  ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
  EXPECT_TRUE(outcome->session.has_value()) << outcome->error;
}

TEST_F(RedirectServerTest, AConnectionWithoutAWholeHeadIsClosedTwoSecondsAfterItOpened) {
  OAuth2RedirectServer server;
  const std::string callback = server.start();
  const QByteArray request = "GET " + targetOf(validCallback(callback)) + " HTTP/1.1\r\n\r\n";
  // What each connection sends at 0, 0.5, 1 and 1.5 s: sending keeps no connection open.
  const struct {
    const char *what;
    std::vector<QByteArray> parts;
  } cases[] = {
      {"nothing", {}},
      {"half a request line", {"GET /call"}},
      {"a head without its end", {"GET /callback HTTP/1.1\r\n", "Host: x\r\n"}},
      {"a valid callback a few bytes at a time",
       {request.left(4), request.mid(4, 4), request.mid(8, 4), request.mid(12, 4)}},
  };
  std::vector<std::unique_ptr<RawConnection>> connections;
  for (const auto &c : cases) {
    connections.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(connections.back()->waitConnected()) << c.what;
  }
  testing_support::drainEvents();
  // Parts go out at the start of each step, and the steps advance 500, 500, 500 and 499 ms, which
  // ends 1999 ms after the connections opened.
  for (std::size_t step = 0; step < 4; ++step) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      if (step < cases[i].parts.size()) {
        connections[i]->send(cases[i].parts[step]);
      }
    }
    advance(step < 3 ? 500ms : 499ms);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(connections[i]->isOpen()) << cases[i].what << ": closed before its deadline";
  }
  // At 2000 ms every connection without a whole head is closed unanswered, including the one that
  // kept sending.
  advance(1ms);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(connections[i]->answerUntilClosed().isEmpty())
        << cases[i].what << ": answered or left open past the deadline";
  }
  // The deadlines close connections, not the server, which still answers a whole request made
  // later.
  EXPECT_TRUE(server.isListening());
  RawConnection whole(server.port());
  whole.send(request);
  EXPECT_TRUE(whole.answerUntilClosed().startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(RedirectServerTest, AnAttemptEndsByTimeOutStopOrANewerAttempt) {
  std::unique_ptr<OAuth2RedirectServer> newer;
  struct Case {
    const char *what;
    std::function<void(OAuth2RedirectServer &, const Outcome &)> end;
    std::string error;
  };
  // Each ending fails the result with its own StateError message and closes the port.
  const Case cases[] = {
      {"time-out",
       [&](OAuth2RedirectServer &server, const Outcome &outcome) {
         // The attempt still listens 1 ms before kDefaultTimeout and ends exactly at it.
         advance(OAuth2RedirectServer::kDefaultTimeout - 1ms);
         EXPECT_TRUE(server.isListening());
         EXPECT_FALSE(outcome.done);
         advance(1ms);
       },
       "OAuth2 sign-on timed out"},
      {"stop", [](OAuth2RedirectServer &server, const Outcome &) { server.stop(); },
       "OAuth2 sign-on was stopped"},
      {"a newer attempt",
       [&](OAuth2RedirectServer &, const Outcome &) {
         // Starting another server ends the running attempt, while the newer one keeps listening.
         newer = std::make_unique<OAuth2RedirectServer>();
         newer->start();
       },
       "OAuth2 sign-on was replaced by a newer attempt"},
  };
  for (const auto &c : cases) {
    OAuth2RedirectServer server;
    server.start();
    const quint16 port = server.port();
    const auto outcome = watch(server);
    c.end(server, *outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << c.what;
    EXPECT_EQ(outcome->error, c.error) << c.what;
    EXPECT_FALSE(server.isListening()) << c.what;
    EXPECT_TRUE(portIsClosed(port)) << c.what;
  }
  ASSERT_TRUE(newer);
  EXPECT_TRUE(newer->isListening()) << "the newer attempt listens on";
}

TEST_F(RedirectServerTest, AStoppedServerCanStartAgainWithANewState) {
  OAuth2RedirectServer server;
  const std::string first = server.start();
  // Stopping twice in a row does not throw.
  server.stop();
  server.stop();
  const std::string second = server.start();
  EXPECT_TRUE(server.isListening());
  EXPECT_NE(QUrlQuery(QUrl(QString::fromStdString(second))).queryItemValue("state"),
            QUrlQuery(QUrl(QString::fromStdString(first))).queryItemValue("state"));
  // The old callback address is moved to the new port, so only the stale state sets it apart from
  // a valid one.
  QUrl stale(QString::fromStdString(first));
  stale.setPort(server.port());
  EXPECT_EQ(get(validCallback(stale.toString().toStdString())).statusCode, 403)
      << "the state of the stopped attempt is no longer valid";
}

TEST_F(RedirectServerTest, SingleSignOnThroughTheBackendSignsTheUserIn) {
  auto auth = std::make_shared<ZorpaAuthBloc>(loadedController());
  OAuth2RedirectServer server;
  const auto outcome = watch(server);
  // The server's callback address becomes the callbackURL of the backend's sign-on address for the
  // provider kvoll.
  const std::string address =
      auth->loginController().createOauth2SignInUrl(server.start(), "kvoll");

  // The browser's part: the service redirects it to the loopback callback.
  const auto page = browse(address);
  EXPECT_EQ(page.statusCode, 200);
  EXPECT_EQ(page.body, kSuccessPage);
  advance(OAuth2RedirectServer::kCompletionPause);
  ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->session.has_value()) << outcome->error;
  const auto opened = backend.session(outcome->session->id);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(outcome->session->token, opened->token);

  // The redirect server only yields the session. internalHandleSignIn makes it current and stores
  // it in the keychain.
  runTask(auth->loginController().internalHandleSignIn(*outcome->session));
  EXPECT_EQ(auth->apiController().currentSession(), outcome->session);
  EXPECT_EQ(AuthSession::decode(keychain->items().at(test::kItem)), *outcome->session);
}

} // namespace
} // namespace zorpa_auth
