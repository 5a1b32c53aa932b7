#include "dev_backend/request_log.h"

#include <gtest/gtest.h>

namespace dev_backend {
namespace {

TEST(ParseMultipart, ReadsPartsInOrderWithTheirNamesFilesAndTypes) {
  const QByteArray body =
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"enable_postprocessing\"\r\n"
      "\r\n"
      "true\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"file\"; filename=\"recording.m4a\"\r\n"
      "Content-Type: audio/aac\r\n"
      "\r\n"
      "\x01\x02\r\n\x03\r\n"
      "--XyZ--\r\n";
  const auto parts = parseMultipart("multipart/form-data; boundary=\"XyZ\"", body);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "enable_postprocessing");
  EXPECT_EQ((*parts)[0].data, "true");
  EXPECT_FALSE((*parts)[0].fileName.has_value());
  EXPECT_EQ((*parts)[1].name, "file");
  EXPECT_EQ((*parts)[1].fileName, QByteArray("recording.m4a"));
  EXPECT_EQ((*parts)[1].contentType, QByteArray("audio/aac"));
  // A CRLF inside the content is part of the content.
  EXPECT_EQ((*parts)[1].data, QByteArray("\x01\x02\r\n\x03"));
}

TEST(ParseMultipart, RefusesWhatIsNotAWellFormedMultipartBody) {
  struct Case {
    const char *what;
    QByteArray contentType;
    QByteArray body;
  };
  const Case cases[] = {
      {"not multipart", "application/json", "--b\r\n\r\n--b--"},
      {"no boundary", "multipart/form-data", "--b\r\n\r\n--b--"},
      {"boundary absent from body", "multipart/form-data; boundary=b", "hello"},
      {"no closing delimiter", "multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue"},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(parseMultipart(c.contentType, c.body).has_value()) << c.what;
  }
}

} // namespace
} // namespace dev_backend
