// How HttpClient reads replies, treats a connection that the peer closes before it answers, and
// follows redirects.
#include "lorvo_server/http_client.h"
#include "lorvo_server/http_status.h"

#include "dev_backend/dev_backend.h"
#include "platform/network/raw_http_peer.h"
#include "platform/network/streaming_http_peer.h"
#include "platform/network/test_certificate.h"
#include "platform/network/transport_overrides.h"
#include "testing/event_loop.h"
#include "testing/run_task_within.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace lorvo_server {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;

HttpRequest requestOf(const QByteArray &method, const QString &url,
                      std::optional<QByteArray> body) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  request.body = std::move(body);
  if (request.body) {
    request.headers.add("Content-Type", "application/octet-stream");
  }
  return request;
}

// A request on a new connection is never sent twice, whatever its method.
TEST(HttpClient, ARequestOnANewConnectionThatClosesUnansweredReachesThePeerOnce) {
  const struct {
    const char *name;
    QByteArray method;
    std::optional<QByteArray> body;
    // Requests answered before, on the same kept-alive connection.
    int answeredBefore;
  } cases[] = {
      {"POST with a JSON body", "POST", QByteArray(R"({"email":"a@b.c","password":"pw"})"), 0},
      {"POST without a body", "POST", std::nullopt, 0},
      {"POST with a large body", "POST", QByteArray(2 * 1024 * 1024, 'x'), 0},
      {"PATCH", "PATCH", QByteArray("{}"), 0},
      {"GET", "GET", std::nullopt, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    platform::test::RawHttpPeer peer(
        std::vector<QByteArray>(c.answeredBefore, platform::test::RawHttpPeer::kOk));
    const HttpClient http;
    for (int i = 0; i < c.answeredBefore; ++i) {
      ASSERT_EQ(runTask(http.send(requestOf("GET", peer.url("/before"), std::nullopt))).statusCode,
                200);
    }
    try {
      runTask(http.send(requestOf(c.method, peer.url(), c.body)));
      FAIL() << "a dropped connection read as a reply";
    } catch (const NetworkError &error) {
      EXPECT_STREQ(error.what(), "Connection closed before a reply arrived");
    }
    testing_support::drainEvents();
    ASSERT_EQ(peer.requests().size(), static_cast<std::size_t>(c.answeredBefore + 1))
        << "the request was sent again";
    EXPECT_TRUE(peer.requests().back().startsWith(c.method + " /endpoint "));
  }
}

// Every framing of a reply is read, and a connection is used again only while its replies leave
// it able to carry the next request, for requests with a body and without.
TEST(HttpClient, RequestsReadEveryFramingAndKeepAConnectionOnlyWhileItCanCarryMore) {
  const struct {
    const char *name;
    QByteArray reply;
    int status;
    QByteArray body;
  } replies[] = {
      {"length", "HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nfirst", 201, "first"},
      {"chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nsec\r\n3\r\nond\r\n0\r\n\r\n",
       200, "second"},
      {"interim, then close",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nConnection: close\r\n"
       "Content-Length: 5\r\n\r\nthird",
       200, "third"},
      {"on a new connection", "HTTP/1.1 422 Unprocessable\r\nContent-Length: 0\r\n\r\n", 422, ""},
  };
  std::vector<QByteArray> raw;
  for (const auto &r : replies) {
    raw.push_back(r.reply);
  }
  for (const QByteArray method : {"POST", "GET"}) {
    SCOPED_TRACE(method.toStdString());
    platform::test::RawHttpPeer peer(raw);
    const HttpClient http;
    int sent = 0;
    for (const auto &r : replies) {
      SCOPED_TRACE(r.name);
      const QByteArray body =
          method == "POST" ? QByteArray(1000 * (sent + 1), char('a' + sent)) : QByteArray();
      const RawHttpResponse response = runTask(http.send(requestOf(
          method, peer.url("/upload?x=1"), method == "POST" ? std::optional(body) : std::nullopt)));
      EXPECT_EQ(response.statusCode, r.status);
      EXPECT_EQ(response.body, r.body);
      ASSERT_EQ(peer.bodies().size(), std::size_t(sent + 1));
      EXPECT_EQ(peer.bodies().back(), body);
      EXPECT_TRUE(peer.requests().back().startsWith(method + " /upload?x=1 HTTP/1.1\r\n"));
      EXPECT_TRUE(peer.requests().back().contains("\r\nHost: 127.0.0.1:"));
      ++sent;
    }
    EXPECT_EQ(peer.connections(), 2) << "the first three share one connection, which the third "
                                        "reply closes";
  }
}

TEST(HttpClient, ARequestFailsOnAMalformedOrOversizedReplyAndOnSilence) {
  const struct {
    const char *name;
    QByteArray reply;
    const char *error;
  } cases[] = {
      {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "Malformed reply: no HTTP/1 status line"},
      // libcurl's own words follow.
      {"a broken status line", "HTTP/1.1 abc OK\r\n\r\n", "Malformed reply: "},
      {"a body over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\n",
       "Reply too large"},
      {"a broken chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n",
       "Malformed reply: "},
  };
  dev_backend::DevBackend backend;
  ASSERT_TRUE(backend.start());
  dev_backend::ScriptedReply slow;
  slow.delay = 3s;
  backend.scriptAlways(dev_backend::paths::kSignIn, slow);
  for (const QByteArray method : {"POST", "GET"}) {
    SCOPED_TRACE(method.toStdString());
    const std::optional<QByteArray> body =
        method == "POST" ? std::optional<QByteArray>("{}") : std::nullopt;
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      platform::test::RawHttpPeer peer({c.reply});
      try {
        runTask(HttpClient().send(requestOf(method, peer.url(), body)));
        ADD_FAILURE() << "the reply was taken";
      } catch (const NetworkError &error) {
        const std::string what = error.what();
        if (std::string(c.error).ends_with(": ")) {
          EXPECT_EQ(what.rfind(c.error, 0), 0u) << what;
          EXPECT_GT(what.size(), std::strlen(c.error)) << "says nothing of what was wrong";
        } else {
          EXPECT_EQ(what, c.error);
        }
      }
    }

    try {
      runTask(
          HttpClient(HttpClientOptions{200ms})
              .send(requestOf(
                  method, QString::fromStdString(backend.baseUrl()) + dev_backend::paths::kSignIn,
                  body)));
      ADD_FAILURE() << "a reply slower than the time-out arrived";
    } catch (const NetworkError &error) {
      EXPECT_STREQ(error.what(), "Request timed out after 200 ms");
    }
  }
}

// Requests to https verify the server's certificate and name, and then travel encrypted.
TEST(HttpClient, ARequestOverHttpsNeedsATrustedCertificate) {
  for (const QByteArray method : {"POST", "GET", "PUT"}) {
    SCOPED_TRACE(method.toStdString());
    const std::optional<QByteArray> body =
        method == "GET" ? std::nullopt : std::optional(QByteArray(70000, 'u'));
    {
      platform::test::RawHttpPeer untrusted({platform::test::RawHttpPeer::kOk},
                                            platform::test::testServerTls());
      try {
        runTask(HttpClient().send(requestOf(method, untrusted.url(), body)));
        ADD_FAILURE() << "a server with an unknown certificate was trusted";
      } catch (const NetworkError &error) {
        EXPECT_EQ(std::string(error.what()).rfind("Network error: ", 0), 0u) << error.what();
      }
      EXPECT_TRUE(untrusted.requests().empty());
    }
    const platform::ScopedTransportOverrides trusted(
        {QByteArray(platform::test::kTestCertificate), {}});
    platform::test::RawHttpPeer peer(
        {platform::test::RawHttpPeer::kOk, platform::test::RawHttpPeer::kOk},
        platform::test::testServerTls());
    const HttpClient http;
    for (int i = 0; i < 2; ++i) {
      const RawHttpResponse response = runTask(http.send(requestOf(method, peer.url(), body)));
      EXPECT_EQ(response.statusCode, 200);
      EXPECT_EQ(response.body, "ok");
    }
    ASSERT_EQ(peer.bodies().size(), 2u);
    EXPECT_EQ(peer.bodies().back(), body.value_or(QByteArray()));
    EXPECT_EQ(peer.connections(), 1) << "the second request used the first one's connection";
  }
}

TEST(HttpClient, AnIdempotentRequestToAPeerThatClosesWithoutAnsweringFails) {
  platform::test::RawHttpPeer peer;
  const HttpClient http;
  EXPECT_THROW(runTask(http.send(requestOf("GET", peer.url(), std::nullopt))), NetworkError);
  EXPECT_GE(peer.requests().size(), 1u);
}

// A server may close a kept-alive connection just as the next request goes out on it, without
// having read it. The request, whatever its method, is then sent once more on a new connection;
// one that fails on the new connection too is not sent again.
TEST(HttpClient, ARequestIsSentAgainOnceWhenAKeptConnectionClosesUnanswered) {
  const QByteArray ok = platform::test::RawHttpPeer::kOk;
  const struct {
    const char *name;
    // The replies to the first request and to the ones that follow; empty closes unanswered.
    std::vector<QByteArray> replies;
    bool answered;
    std::size_t requests;
    int connections;
  } cases[] = {
      {"closed once, then answered", {ok, "", ok}, true, 3, 2},
      {"closed on the new connection too", {ok, "", ""}, false, 3, 2},
  };
  for (const QByteArray method : {"GET", "PUT", "DELETE", "POST"}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(method.toStdString() + ", " + c.name);
      platform::test::RawHttpPeer peer(c.replies);
      const HttpClient http;
      ASSERT_EQ(runTask(http.send(requestOf(method, peer.url(), std::nullopt))).statusCode, 200);
      const std::optional<QByteArray> body =
          method == "PUT" || method == "POST" ? std::optional<QByteArray>("{}") : std::nullopt;
      try {
        const RawHttpResponse response = runTask(http.send(requestOf(method, peer.url(), body)));
        EXPECT_TRUE(c.answered) << "a closed connection read as a reply";
        EXPECT_EQ(response.body, "ok");
      } catch (const NetworkError &error) {
        EXPECT_FALSE(c.answered) << error.what();
        EXPECT_STREQ(error.what(), "Connection closed before a reply arrived");
      }
      testing_support::drainEvents();
      EXPECT_EQ(peer.requests().size(), c.requests);
      EXPECT_EQ(peer.connections(), c.connections);
      EXPECT_EQ(peer.bodies().back(), body.value_or(QByteArray()));
    }
  }
}

TEST(HttpClient, AStatusLineWithoutAReasonPhraseKeepsItEmpty) {
  platform::test::RawHttpPeer peer({"HTTP/1.1 401 \r\nContent-Length: 0\r\n\r\n"});
  const RawHttpResponse response =
      runTask(HttpClient().send(requestOf("GET", peer.url(), std::nullopt)));
  EXPECT_EQ(response.statusCode, 401);
  EXPECT_TRUE(response.reasonPhrase.isEmpty());
  EXPECT_EQ(reasonPhraseOrStandard(response), "Unauthorized");
}

TEST(HttpStatus, StandardReasonPhrases) {
  const struct {
    int status;
    const char *phrase;
  } cases[] = {{200, "OK"},
               {201, "Created"},
               {307, "Temporary Redirect"},
               {401, "Unauthorized"},
               {413, "Content Too Large"},
               {422, "Unprocessable Content"},
               {429, "Too Many Requests"},
               {500, "Internal Server Error"},
               {503, "Service Unavailable"},
               {599, ""},
               {99, ""}};
  for (const auto &c : cases) {
    EXPECT_EQ(standardReasonPhrase(c.status), c.phrase) << c.status;
  }
  RawHttpResponse withPhrase;
  withPhrase.statusCode = 500;
  withPhrase.reasonPhrase = "Backend Down";
  EXPECT_EQ(reasonPhraseOrStandard(withPhrase), "Backend Down");
}

// Redirects: none to another origin for any request; a POST follows none and hands the 3xx
// back, so its body (a password, an upload) is sent once, to the address the caller chose.
TEST(HttpClient, RedirectsStayWithinTheOriginAndPostsFollowNone) {
  dev_backend::DevBackend backend;
  dev_backend::DevBackend elsewhere;
  ASSERT_TRUE(backend.start());
  ASSERT_TRUE(elsewhere.start());
  const QString path = dev_backend::paths::kSignIn;
  const struct {
    const char *name;
    QByteArray method;
    int status;
    bool sameOrigin;
    // The status handed back, or 0 for a NetworkError.
    int expectedStatus;
  } cases[] = {
      {"POST 307 to another origin", "POST", 307, false, 307},
      {"POST 308 to another origin", "POST", 308, false, 308},
      {"POST 302 to another origin", "POST", 302, false, 302},
      {"POST 307 within the origin", "POST", 307, true, 307},
      {"GET 302 to another origin", "GET", 302, false, 0},
      {"GET 307 to another origin", "GET", 307, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    backend.clearLog();
    elsewhere.clearLog();
    dev_backend::ScriptedReply away;
    away.status = c.status;
    const std::string target = c.sameOrigin ? backend.baseUrl() : elsewhere.baseUrl();
    away.headers = {{"Location", QByteArray::fromStdString(target + "/moved")}};
    backend.scriptNext(path, away);
    const HttpRequest request = requestOf(
        c.method, QString::fromStdString(backend.baseUrl()) + path,
        c.method == "POST"
            ? std::optional<QByteArray>(R"({"email":"anna@example.test","password":"secret"})")
            : std::nullopt);
    if (c.expectedStatus == 0) {
      EXPECT_THROW(runTask(HttpClient().send(request)), NetworkError);
    } else {
      try {
        EXPECT_EQ(runTask(HttpClient().send(request)).statusCode, c.expectedStatus);
      } catch (const NetworkError &error) {
        ADD_FAILURE() << error.what();
      }
    }
    testing_support::drainEvents();
    EXPECT_TRUE(elsewhere.requests().empty()) << "the request went to another origin";
    EXPECT_EQ(backend.requestsTo("/moved").size(), 0u) << "the redirect was followed";
    EXPECT_EQ(backend.requestsTo(path).size(), 1u);
  }
}

// Every request reads its reply as it arrives: an endless body ends at the 16 MiB bound, an
// endless head at the 64 KiB bound of a head (at once, not at the deadline), a trickling reply at
// the total deadline; the process never holds much more than the bound, and the connection is
// closed.
TEST(HttpClient, EveryRequestBoundsAnEndlessReplyAndEndsATricklingOne) {
  using Body = platform::test::StreamingHttpPeer::Body;
  const struct {
    const char *name;
    QByteArray method;
    Body body;
    std::chrono::milliseconds deadline;
    const char *error;
    // What the client may take before it stops.
    qint64 bound = 16 * 1024 * 1024;
  } cases[] = {
      {"GET, chunked", "GET", Body::chunked, 60s, "Reply too large"},
      {"GET, no length", "GET", Body::unframed, 60s, "Reply too large"},
      {"GET, trickling", "GET", Body::trickling, 300ms, "Request did not finish within 300 ms"},
      {"GET, endless head", "GET", Body::endlessHead, 60s, "Reply head too large", 64 * 1024},
      {"POST, endless head", "POST", Body::endlessHead, 60s, "Reply head too large", 64 * 1024},
      {"POST, chunked", "POST", Body::chunked, 60s, "Reply too large"},
      {"POST, no length", "POST", Body::unframed, 60s, "Reply too large"},
      {"POST, trickling", "POST", Body::trickling, 300ms, "Request did not finish within 300 ms"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    platform::test::StreamingHttpPeer peer(c.body);
    HttpClientOptions options;
    options.deadline = c.deadline;
    const HttpRequest request =
        requestOf(c.method, peer.url().toString(),
                  c.method == "POST" ? std::optional<QByteArray>("{}") : std::nullopt);
    try {
      // Reading 16 MiB takes seconds on a busy machine: the bound only ends a reply that is never
      // cut.
      testing_support::runTaskWithin(HttpClient(options).send(request), 120s);
      ADD_FAILURE() << "an endless reply was taken";
    } catch (const NetworkError &error) {
      EXPECT_STREQ(error.what(), c.error);
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return peer.closedConnections() == 1; }));
    EXPECT_LT(peer.bytesSent(),
              c.bound + platform::test::StreamingHttpPeer::kConnectionBufferBytes);
  }
}

// A request's deadline grows with its body, so that a long recording can be uploaded.
TEST(HttpClient, TheDeadlineGrowsWithTheBody) {
  const HttpClientOptions options;
  const struct {
    qint64 bodyBytes;
    std::chrono::milliseconds deadline;
  } cases[] = {{0, 60s}, {2000, 60244ms}, {8 * 1024, 61s}, {10 * 1024 * 1024, 60s + 1280s}};
  for (const auto &c : cases) {
    EXPECT_EQ(options.deadlineFor(c.bodyBytes), c.deadline) << c.bodyBytes;
  }
}

// An idempotent request follows redirects within its origin, relative or absolute, with its
// method and body (a 303 turns it into a GET without a body); a redirect without a Location is
// the reply; one to another scheme of the same host is another origin.
TEST(HttpClient, AnIdempotentRequestFollowsRedirectsWithinItsOrigin) {
  platform::test::RawHttpPeer peer({"HTTP/1.1 307 Temporary Redirect\r\nLocation: /next?x=1\r\n"
                                    "Content-Length: 0\r\n\r\n",
                                    "", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", ""});
  const QByteArray base = QByteArray::fromStdString(peer.baseUrl());
  peer.setReply(1, "HTTP/1.1 303 See Other\r\nLocation: " + base +
                       "/other#part\r\nContent-Length: 0\r\n\r\n");
  peer.setReply(3, "HTTP/1.1 302 Found\r\nLocation: https" + base.mid(4) +
                       "/secure\r\nContent-Length: 0\r\n\r\n");
  const HttpClient http;
  const RawHttpResponse followed =
      runTask(http.send(requestOf("PUT", peer.url("/first"), QByteArray("{\"a\":1}"))));
  EXPECT_EQ(followed.statusCode, 302) << "a redirect without a Location is the reply";
  ASSERT_EQ(peer.requests().size(), 3u);
  EXPECT_TRUE(peer.requests()[1].startsWith("PUT /next?x=1 HTTP/1.1\r\n"));
  EXPECT_EQ(peer.bodies()[1], "{\"a\":1}");
  EXPECT_TRUE(peer.requests()[2].startsWith("GET /other HTTP/1.1\r\n"));
  EXPECT_EQ(peer.bodies()[2], "");
  EXPECT_FALSE(peer.requests()[2].contains("Content-Type"));
  try {
    runTask(http.send(requestOf("GET", peer.url("/plain"), std::nullopt)));
    ADD_FAILURE() << "the redirect to https was followed";
  } catch (const NetworkError &error) {
    EXPECT_STREQ(error.what(), "Refused a redirect to another origin");
  }
  EXPECT_EQ(peer.connections(), 1) << "the redirects within the origin shared its connection";
}

// The redirects of a request share its deadline: a redirect loop answered slowly ends at the
// deadline, long before it runs out of redirects.
TEST(HttpClient, TheDeadlineCoversEveryRedirect) {
  // Answers every request 200 ms late with a redirect to itself.
  QTcpServer loop;
  ASSERT_TRUE(loop.listen(QHostAddress::LocalHost, 0));
  int requests = 0;
  QObject::connect(&loop, &QTcpServer::pendingConnectionAvailable, &loop, [&] {
    while (QTcpSocket *socket = loop.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [&requests, socket] {
        if (socket->readAll().contains("\r\n\r\n")) {
          ++requests;
          QTimer::singleShot(200ms, socket, [socket] {
            socket->write("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
          });
        }
      });
    }
  });
  HttpClientOptions options;
  options.deadline = 700ms;
  try {
    runTask(HttpClient(options).send(requestOf(
        "GET", QStringLiteral("http://127.0.0.1:%1/again").arg(loop.serverPort()), std::nullopt)));
    ADD_FAILURE() << "the redirect loop was taken as the reply";
  } catch (const NetworkError &error) {
    EXPECT_STREQ(error.what(), "Request did not finish within 700 ms");
  }
  EXPECT_LE(requests, 4);
}

// The reply to a HEAD request has no body, whatever its Content-Length says; the connection
// carries the next request.
TEST(HttpClient, AHeadReplyHasNoBody) {
  platform::test::RawHttpPeer peer(
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", platform::test::RawHttpPeer::kOk});
  const HttpClient http;
  const RawHttpResponse head = runTask(http.send(requestOf("HEAD", peer.url(), std::nullopt)));
  EXPECT_EQ(head.statusCode, 200);
  EXPECT_EQ(head.headers.value("content-length"), QByteArray("100"));
  EXPECT_TRUE(head.body.isEmpty());
  EXPECT_EQ(runTask(http.send(requestOf("GET", peer.url(), std::nullopt))).body, "ok");
  EXPECT_EQ(peer.connections(), 1);
}

// Qt reported these with the status of the redirect reply; they are said as what they are.
TEST(HttpClient, ARedirectThatIsNotFollowedAndARedirectLoopSayWhatHappened) {
  platform::test::RawHttpPeer toFile({"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n"
                                      "Content-Length: 0\r\n\r\n"});
  try {
    runTask(HttpClient().send(requestOf("GET", toFile.url(), std::nullopt)));
    ADD_FAILURE() << "the redirect was taken as the reply";
  } catch (const NetworkError &error) {
    EXPECT_STREQ(error.what(), "Redirected to an address that is not followed");
  }

  dev_backend::DevBackend backend;
  ASSERT_TRUE(backend.start());
  const QString path = dev_backend::paths::kSignIn;
  dev_backend::ScriptedReply again;
  again.status = 302;
  again.headers = {{"Location", QByteArray::fromStdString(backend.baseUrl()) + path.toUtf8()}};
  backend.scriptAlways(path, again);
  try {
    runTask(HttpClient().send(
        requestOf("GET", QString::fromStdString(backend.baseUrl()) + path, std::nullopt)));
    ADD_FAILURE() << "the redirect loop was taken as the reply";
  } catch (const NetworkError &error) {
    EXPECT_STREQ(error.what(), "Too many redirects");
  }
}

// A server that closes each kept connection right after its reply: a request that goes out on it
// before the close is seen is sent again on a new connection, so none of 50 POSTs in a row is
// lost and each reaches the server once.
TEST(HttpClient, FiftyPostsToAServerThatClosesEveryKeptConnectionAllArrive) {
  constexpr int kPosts = 50;
  platform::test::RawHttpPeer peer(
      std::vector<QByteArray>(kPosts, platform::test::RawHttpPeer::kOk));
  peer.setAfterReply(platform::test::RawHttpPeer::AfterReply::close);
  const HttpClient http;
  int answered = 0;
  for (int i = 0; i < kPosts; ++i) {
    try {
      const QByteArray body = "{\"n\":" + QByteArray::number(i) + "}";
      answered += runTask(http.send(requestOf("POST", peer.url(), body))).statusCode == 200;
    } catch (const NetworkError &error) {
      ADD_FAILURE() << i << ": " << error.what();
    }
  }
  EXPECT_EQ(answered, kPosts);
  ASSERT_EQ(peer.bodies().size(), std::size_t(kPosts));
  for (int i = 0; i < kPosts; ++i) {
    EXPECT_EQ(peer.bodies()[i], "{\"n\":" + QByteArray::number(i) + "}") << "sent twice or lost";
  }
}

// A server that refuses an upload as soon as it sees its head, and closes: the caller gets that
// reply, not a broken connection.
TEST(HttpClient, AnEarlyReplyToAnUploadIsRead) {
  const struct {
    const char *name;
    QByteArray reply;
    int status;
    QByteArray body;
  } cases[] = {
      {"413",
       "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\nContent-Length: 8\r\n\r\ntoo big!",
       413, "too big!"},
      {"401", "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Length: 7\r\n\r\nwho are",
       401, "who are"},
      {"503",
       "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 4\r\n\r\nbusy",
       503, "busy"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    platform::test::RawHttpPeer peer({c.reply});
    peer.setAnswersBeforeBody(true);
    try {
      const RawHttpResponse response = runTask(
          HttpClient().send(requestOf("POST", peer.url(), QByteArray(8 * 1024 * 1024, 'a'))));
      EXPECT_EQ(response.statusCode, c.status);
      EXPECT_EQ(response.body, c.body);
    } catch (const NetworkError &error) {
      ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(peer.requests().size(), 1u);
  }
}

// Replies a client meets now and then: read as the protocol says, or refused as what they are.
TEST(HttpClient, SmallFaultsOfRepliesAreReadAsTheProtocolSays) {
  using AfterReply = platform::test::RawHttpPeer::AfterReply;
  const struct {
    const char *name;
    QByteArray reply;
    AfterReply afterReply;
    bool tls;
    // The body read, or empty with the failure's start.
    QByteArray body;
    std::string failure;
  } cases[] = {
      {"folded header line",
       "HTTP/1.1 200 OK\r\nX-Note: one\r\n two\r\nContent-Length: 2\r\n\r\nok",
       AfterReply::keepOpen, false, "ok", ""},
      {"empty Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\nok", AfterReply::close,
       false, "", "Malformed reply: "},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nok", AfterReply::close,
       false, "", "Connection closed before the whole reply arrived"},
      {"close-delimited body over TLS, closed properly",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nwhole", AfterReply::close, true, "whole", ""},
  };
  const platform::ScopedTransportOverrides trusted(
      {QByteArray(platform::test::kTestCertificate), {}});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    platform::test::RawHttpPeer peer(
        {c.reply}, c.tls ? std::optional(platform::test::testServerTls()) : std::nullopt);
    peer.setAfterReply(c.afterReply);
    try {
      const RawHttpResponse response =
          runTask(HttpClient().send(requestOf("GET", peer.url(), std::nullopt)));
      EXPECT_TRUE(c.failure.empty()) << "taken: " << response.body.toStdString();
      EXPECT_EQ(response.body, c.body);
      if (c.reply.contains("X-Note")) {
        EXPECT_EQ(response.headers.value("x-note"), QByteArray("one two"));
      }
    } catch (const NetworkError &error) {
      EXPECT_FALSE(c.failure.empty()) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind(c.failure, 0), 0u) << error.what();
    }
  }
}

// Only a request with a body says how long it is.
TEST(HttpClient, OnlyARequestWithABodyCarriesAContentLength) {
  const QByteArray ok = platform::test::RawHttpPeer::kOk;
  platform::test::RawHttpPeer peer({ok, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", ok, ok});
  const HttpClient http;
  runTask(http.send(requestOf("GET", peer.url(), std::nullopt)));
  runTask(http.send(requestOf("HEAD", peer.url(), std::nullopt)));
  runTask(http.send(requestOf("POST", peer.url(), QByteArray("{}"))));
  runTask(http.send(requestOf("POST", peer.url(), std::nullopt)));
  ASSERT_EQ(peer.requests().size(), 4u);
  EXPECT_FALSE(peer.requests()[0].toLower().contains("content-length"));
  EXPECT_FALSE(peer.requests()[1].toLower().contains("content-length"));
  EXPECT_TRUE(peer.requests()[2].contains("\r\nContent-Length: 2"));
  EXPECT_TRUE(peer.requests()[3].contains("\r\nContent-Length: 0"));
  EXPECT_FALSE(peer.requests()[2].toLower().contains("expect:")) << "the body would wait";
}

} // namespace
} // namespace lorvo_server
