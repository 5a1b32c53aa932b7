// How HttpClient treats a connection that the peer closes before it answers, and redirects.
#include "lorvo_server/http_client.h"
#include "lorvo_server/http_status.h"

#include "dev_backend/dev_backend.h"
#include "raw_http_peer.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lorvo_server {
namespace {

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

TEST(HttpClient, ARequestThatIsNotIdempotentReachesAPeerThatClosesWithoutAnsweringOnce) {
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
      {"POST on a reused connection", "POST", QByteArray("{}"), 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    test::RawHttpPeer peer(std::vector<QByteArray>(c.answeredBefore, test::RawHttpPeer::kOk));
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

TEST(HttpClient, AnIdempotentRequestToAPeerThatClosesWithoutAnsweringFails) {
  test::RawHttpPeer peer;
  const HttpClient http;
  EXPECT_THROW(runTask(http.send(requestOf("GET", peer.url(), std::nullopt))), NetworkError);
  EXPECT_GE(peer.requests().size(), 1u);
}

TEST(HttpClient, AStatusLineWithoutAReasonPhraseKeepsItEmpty) {
  test::RawHttpPeer peer({"HTTP/1.1 401 \r\nContent-Length: 0\r\n\r\n"});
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

} // namespace
} // namespace lorvo_server
