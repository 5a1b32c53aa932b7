// Reading Qt Network replies within a size bound and a total deadline.
#include "platform/network/bounded_reply.h"
#include "platform/network/streaming_http_peer.h"

#include "testing/run_task_within.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

using namespace std::chrono_literals;
using test::StreamingHttpPeer;
using testing_support::runTaskWithin;

QCoro::Task<BoundedReply> fetch(QNetworkAccessManager &network, QUrl url, ReplyBounds bounds) {
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
  QCoro::Task<BoundedReply> reading = readBounded(reply.get(), bounds);
  BoundedReply result = co_await std::move(reading);
  co_return result;
}

// A server that answers once with `reply` and closes.
class OneReplyServer {
public:
  explicit OneReplyServer(QByteArray reply) : reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
      QTcpSocket *socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        socket->readAll();
        socket->write(reply_);
        socket->disconnectFromHost();
      });
    });
  }
  QUrl url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
  }

private:
  QByteArray reply_;
  QTcpServer server_;
};

TEST(BoundedReply, AnEndlessReplyIsAbortedAtTheBoundWithItsMemoryBounded) {
  const struct {
    const char *name;
    StreamingHttpPeer::Body body;
    qint64 bound;
  } cases[] = {
      {"chunked, 1 MiB", StreamingHttpPeer::Body::chunked, 1024 * 1024},
      {"no length, 1 MiB", StreamingHttpPeer::Body::unframed, 1024 * 1024},
      {"chunked, 16 MB", StreamingHttpPeer::Body::chunked, 16 * 1024 * 1024},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    StreamingHttpPeer peer(c.body);
    QNetworkAccessManager network;
    // Reading 16 MB takes seconds on a busy machine: the bound only ends a reply never cut.
    const BoundedReply reply = runTaskWithin(fetch(network, peer.url(), {c.bound, 60s}), 120s);
    EXPECT_EQ(reply.failure, ReplyFailure::tooLarge);
    EXPECT_EQ(reply.body.size(), c.bound);
    ASSERT_TRUE(testing_support::waitUntil([&] { return peer.closedConnections() == 1; }));
    EXPECT_LT(peer.bytesSent(), c.bound + StreamingHttpPeer::kConnectionBufferBytes)
        << "the reply was read on after its bound";
  }
}

// The head of a reply never reaches the reader: Qt Network parses it, keeps it whole until its
// end and checks its own limits only then. A server that sends header fields without end keeps
// the request busy (bytes move, so the idle time-out never fires) until the total deadline. (Qt
// leaves that connection open after the abort, even once its access manager is gone.)
TEST(BoundedReply, AReplyWhoseHeadNeverEndsEndsAtTheDeadline) {
  StreamingHttpPeer peer(StreamingHttpPeer::Body::endlessHead);
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(peer.url())));
  const BoundedReply result = runTaskWithin(readBounded(reply.get(), {1024 * 1024, 500ms}));
  EXPECT_EQ(result.failure, ReplyFailure::deadlinePassed);
  EXPECT_TRUE(result.body.isEmpty());
  EXPECT_FALSE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
  EXPECT_GT(peer.bytesSent(), 0) << "the head never reached Qt";
}

TEST(BoundedReply, AReplyThatAnnouncesMoreThanTheBoundIsRefusedBeforeItsBody) {
  OneReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nxxxx");
  QNetworkAccessManager network;
  const BoundedReply reply = runTaskWithin(fetch(network, server.url(), {1024, 60s}));
  EXPECT_EQ(reply.failure, ReplyFailure::tooLarge);
  EXPECT_TRUE(reply.body.isEmpty());
}

TEST(BoundedReply, AReplyWithinTheBoundIsTakenWhole) {
  const QByteArray body(1000, 'b');
  for (const QByteArray &framing :
       {QByteArray("Content-Length: 1000\r\n"), QByteArray("Connection: close\r\n")}) {
    SCOPED_TRACE(framing.toStdString());
    OneReplyServer server("HTTP/1.1 200 OK\r\n" + framing + "\r\n" + body);
    QNetworkAccessManager network;
    const BoundedReply reply = runTaskWithin(fetch(network, server.url(), {1000, 60s}));
    EXPECT_EQ(reply.failure, ReplyFailure::none);
    EXPECT_EQ(reply.body, body);
  }
}

// The server keeps the idle time-out from ever firing; only the deadline ends the reply.
TEST(BoundedReply, ATricklingReplyEndsAtTheDeadline) {
  StreamingHttpPeer peer(StreamingHttpPeer::Body::trickling);
  QNetworkAccessManager network;
  const BoundedReply reply = runTaskWithin(fetch(network, peer.url(), {1024 * 1024, 300ms}));
  EXPECT_EQ(reply.failure, ReplyFailure::deadlinePassed);
  EXPECT_TRUE(testing_support::waitUntil([&] { return peer.closedConnections() == 1; }));
}

TEST(BoundedReply, RedirectsThatAreNotFollowedAndRedirectLoopsAreNamed) {
  OneReplyServer toFile("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n"
                        "Content-Length: 0\r\n\r\n");
  QNetworkAccessManager network;
  EXPECT_EQ(runTaskWithin(fetch(network, toFile.url(), {1024, 60s})).failure,
            ReplyFailure::redirectNotFollowed);

  QTcpServer loop;
  loop.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&loop, &QTcpServer::pendingConnectionAvailable, &loop, [&loop] {
    while (QTcpSocket *socket = loop.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        if (socket->readAll().contains("\r\n\r\n")) {
          socket->write("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
        }
      });
    }
  });
  const QUrl looping(QStringLiteral("http://127.0.0.1:%1/again").arg(loop.serverPort()));
  EXPECT_EQ(runTaskWithin(fetch(network, looping, {1024, 60s})).failure,
            ReplyFailure::tooManyRedirects);
}

} // namespace
} // namespace platform
