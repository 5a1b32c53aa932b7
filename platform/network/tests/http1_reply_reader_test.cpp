// Reading HTTP/1 replies as they arrive: every framing, in pieces of any size, and the replies
// that are refused.
#include "platform/network/http1_reply_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Expected {
  int status;
  QByteArray reason;
  QByteArray body;
  // Needs the close of the connection to end.
  bool endsAtClose;
  bool keepsConnection;
};

// Feeds `reply` in pieces of `piece` bytes (0: whole), then closes when the reply asks for it.
Http1ReplyReader readInPieces(const QByteArray &reply, qsizetype piece, bool closeAtEnd) {
  Http1ReplyReader reader;
  const qsizetype step = piece == 0 ? reply.size() : piece;
  for (qsizetype at = 0; at < reply.size(); at += step) {
    reader.feed(QByteArrayView(reply).sliced(at, std::min(step, reply.size() - at)));
  }
  if (closeAtEnd) {
    reader.finishAtClose();
  }
  return reader;
}

TEST(Http1ReplyReader, ReadsEveryFramingInPiecesOfAnySize) {
  const struct {
    const char *name;
    QByteArray reply;
    Expected expected;
  } cases[] = {
      {"length",
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
       {200, "OK", "{}", false, true}},
      {"empty reason phrase",
       "HTTP/1.1 401 \r\nContent-Length: 0\r\n\r\n",
       {401, "", "", false, true}},
      {"no reason phrase", "HTTP/1.1 204\r\n\r\n", {204, "", "", false, true}},
      {"chunks with extensions and trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;name=x\r\nWiki\r\n"
       "5\r\npedia\r\n0\r\nX-Checksum: 1\r\n\r\n",
       {200, "OK", "Wikipedia", false, true}},
      {"interim replies first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
       "HTTP/1.1 500 Backend Down\r\nContent-Length: 3\r\n\r\nbad",
       {500, "Backend Down", "bad", false, true}},
      {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 1\n\nx", {200, "OK", "x", false, true}},
      {"repeated equal lengths",
       "HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc",
       {200, "OK", "abc", false, true}},
      {"connection close",
       "HTTP/1.1 200 OK\r\nConnection: keep-alive, Close\r\nContent-Length: 1\r\n\r\nx",
       {200, "OK", "x", false, false}},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", {200, "OK", "x", false, false}},
      {"chunks beside a length",
       "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nTransfer-Encoding: chunked\r\n"
       "\r\n2\r\nab\r\n0\r\n\r\n",
       {200, "OK", "ab", false, false}},
      {"to the close",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end",
       {200, "OK", "until the end", true, false}},
      {"another coding last",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n1\r\n",
       {200, "OK", "1\r\n", true, false}},
  };
  for (const auto &c : cases) {
    for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(7)}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Http1ReplyReader open = readInPieces(c.reply, piece, false);
      EXPECT_EQ(open.isComplete(), !c.expected.endsAtClose);
      const Http1ReplyReader reader = readInPieces(c.reply, piece, c.expected.endsAtClose);
      ASSERT_TRUE(reader.isComplete());
      EXPECT_EQ(reader.response().statusCode, c.expected.status);
      EXPECT_EQ(reader.response().reasonPhrase, c.expected.reason);
      EXPECT_EQ(reader.response().body, c.expected.body);
      EXPECT_EQ(reader.keepsConnection(), c.expected.keepsConnection);
      EXPECT_FALSE(reader.hasExtraBytes());
    }
  }
}

TEST(Http1ReplyReader, KeepsTheFieldsOfTheFinalReplyInOrder) {
  Http1ReplyReader reader;
  ASSERT_TRUE(
      reader.feed("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\n"
                  "Set-Thing:  a \r\nX-Empty:\r\nset-thing:b\r\nContent-Length: 0\r\n\r\n"));
  const HttpHeaders expected{
      {"Set-Thing", "a"}, {"X-Empty", ""}, {"set-thing", "b"}, {"Content-Length", "0"}};
  EXPECT_EQ(reader.response().headers, expected);
}

TEST(Http1ReplyReader, BytesAfterTheReplyAreNotRead) {
  Http1ReplyReader reader;
  EXPECT_TRUE(reader.feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxHTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(reader.response().body, "x");
  EXPECT_TRUE(reader.hasExtraBytes());
  EXPECT_FALSE(reader.keepsConnection());
}

TEST(Http1ReplyReader, AReplyCutShortByTheCloseIsIncomplete) {
  for (const char *cut : {"", "HTTP/1.1 200", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab",
                          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}) {
    SCOPED_TRACE(cut);
    Http1ReplyReader reader;
    EXPECT_FALSE(reader.feed(cut));
    EXPECT_FALSE(reader.finishAtClose());
    EXPECT_EQ(reader.hasStarted(), std::string(cut).size() > 0);
  }
}

TEST(Http1ReplyReader, RefusesMalformedRepliesAndThoseOverTheLimits) {
  const struct {
    const char *name;
    QByteArray reply;
    const char *error;
  } cases[] = {
      {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", "Malformed reply: no HTTP/1 status line"},
      {"HTTP/2", "HTTP/2 200\r\n", "Malformed reply: no HTTP/1 status line"},
      {"a two-digit status", "HTTP/1.1 99 Low\r\n", "Malformed reply: no HTTP/1 status line"},
      {"a status past 599", "HTTP/1.1 600 High\r\n", "Malformed reply: status 600"},
      {"a control character in the reason", "HTTP/1.1 200 O\x01K\r\n",
       "Malformed reply: a control character in the status line"},
      {"a folded field", "HTTP/1.1 200 OK\r\nX-A: 1\r\n 2\r\n",
       "Malformed reply: a folded header field"},
      {"a line without a colon", "HTTP/1.1 200 OK\r\nContent-Length 2\r\n",
       "Malformed reply: a header line without a field name"},
      {"a space before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\n",
       "Malformed reply: an invalid header field name"},
      {"a control character in a value", QByteArray("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n", 27),
       "Malformed reply: a control character in a header field"},
      {"differing lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1, 2\r\n\r\n",
       "Malformed reply: an invalid Content-Length"},
      {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
       "Malformed reply: an invalid Content-Length"},
      {"a length over 18 digits", "HTTP/1.1 200 OK\r\nContent-Length: 1234567890123456789\r\n\r\n",
       "Malformed reply: an invalid Content-Length"},
      {"a chunk size that is no number",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "Malformed reply: an invalid chunk size"},
      {"a chunk longer than its size",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcd\r\n",
       "Malformed reply: a chunk is not framed by its size line"},
      {"a protocol switch", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n",
       "Malformed reply: a protocol switch that was not asked for"},
      {"a length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n",
       "Reply too large"},
      {"chunks over the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + QByteArray(32, 'a') +
           "\r\n21\r\n",
       "Reply too large"},
      {"a body to the close over the limit", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(65, 'a'),
       "Reply too large"},
      {"a head over the limit", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(200, 'a'),
       "Reply head too large"},
      {"interim heads over the limit together",
       "HTTP/1.1 100 Continue\r\nX-A: " + QByteArray(150, 'a') +
           "\r\n\r\nHTTP/1.1 200 OK\r\nX-B: " + QByteArray(130, 'b') +
           "\r\nContent-Length: 0\r\n\r\n",
       nullptr},
  };
  Http1ReplyReader::Limits limits;
  limits.maxHeadBytes = 192;
  limits.maxBodyBytes = 64;
  for (const auto &c : cases) {
    for (const qsizetype piece : {qsizetype(0), qsizetype(1)}) {
      SCOPED_TRACE(std::string(c.name) + (piece ? ", byte by byte" : ", whole"));
      Http1ReplyReader reader(limits);
      try {
        const QByteArrayView reply(c.reply);
        const qsizetype step = piece == 0 ? reply.size() : piece;
        for (qsizetype at = 0; at < reply.size(); at += step) {
          reader.feed(reply.sliced(at, std::min(step, reply.size() - at)));
        }
        if (c.error) {
          ADD_FAILURE() << "the reply was taken";
        } else {
          EXPECT_TRUE(reader.isComplete()) << "each interim head counts on its own";
        }
      } catch (const NetworkError &error) {
        if (c.error) {
          EXPECT_STREQ(error.what(), c.error);
        } else {
          ADD_FAILURE() << error.what();
        }
      }
    }
  }
}

} // namespace
} // namespace platform
