#include "../src/secure_store_process/secure_store_protocol.h"

#include "platform/secure_storage/keychain_secure_storage.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace protocol = platform::secure_store_protocol;

namespace {

using Messages = std::vector<std::vector<std::string>>;

// Every message the reader makes of `bytes`, handed to it `step` bytes at a time.
Messages readAll(const std::string &bytes, std::size_t step, bool &malformed) {
  protocol::MessageReader reader(protocol::requestFields);
  Messages messages;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    reader.append(std::string_view(bytes).substr(at, step));
    while (auto message = reader.next()) {
      messages.push_back(*message);
    }
  }
  malformed = reader.malformed();
  return messages;
}

// Requests with fields of any bytes come out whole, however the bytes are split on the way.
TEST(SecureStoreProtocolTest, MessagesSurviveAnySplit) {
  const char raw[] = "line\nwith \0 NUL, \"quotes\" and ü";
  const std::string value(raw, sizeof raw - 1);
  const std::string bytes =
      protocol::encodeMessage({protocol::kWrite, "1", "Lorvo", "key", value}) +
      protocol::encodeMessage({protocol::kRead, "2", "Lorvo", ""}) +
      protocol::encodeMessage({protocol::kRemove, "3", "Lorvo", "key"});
  const Messages expected = {{"write", "1", "Lorvo", "key", value},
                             {"read", "2", "Lorvo", ""},
                             {"remove", "3", "Lorvo", "key"}};
  for (const std::size_t step : {std::size_t(1), std::size_t(3), std::size_t(7), bytes.size()}) {
    SCOPED_TRACE(step);
    bool malformed = true;
    EXPECT_EQ(readAll(bytes, step, malformed), expected);
    EXPECT_FALSE(malformed);
  }
}

// What is not a message is refused as soon as it is seen, rather than waited on.
TEST(SecureStoreProtocolTest, MalformedBytesAreRefused) {
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"unknown kind", protocol::encodeMessage({"list", "1", "Lorvo", "key"})},
      {"a reply where a request belongs", protocol::encodeMessage({protocol::kDone, "1"})},
      {"field longer than allowed", std::string("\x00\x00\x00\x04read\x00\x10\x00\x01", 12)},
      {"text", "garbage instead of a request"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    bool malformed = false;
    EXPECT_EQ(readAll(c.bytes, c.bytes.size(), malformed), Messages());
    EXPECT_TRUE(malformed);
  }
}

// The helper ends with a line on standard error and a failing status on a malformed request,
// and without one when its input ends between requests.
TEST(SecureStoreHelperTest, EndsAtTheEndOfItsInputAndOnAMalformedRequest) {
  const struct {
    const char *name;
    std::string input;
    int status;
    std::string error;
  } cases[] = {
      {"no request", "", 0, ""},
      {"unknown kind", protocol::encodeMessage({"list", "1", "secret-service-name", "secret-key"}),
       2, "lorvo_secure_store: malformed request\n"},
      {"cut short",
       protocol::encodeMessage({protocol::kWrite, "1", "s", "k", "secret"}).substr(0, 24), 2,
       "lorvo_secure_store: the input ended within a request\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QProcess helper;
    helper.start(platform::KeychainSecureStorage::defaultHelperExecutable(), {});
    ASSERT_TRUE(helper.waitForStarted(30000)) << helper.errorString().toStdString();
    helper.write(c.input.data(), qint64(c.input.size()));
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), c.status);
    EXPECT_EQ(helper.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(helper.readAllStandardError().toStdString(), c.error);
  }
}

} // namespace
