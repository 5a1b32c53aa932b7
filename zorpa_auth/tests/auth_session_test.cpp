/*
 * Tests an auth session's JSON encoding and decoding, its text form without the token, its expiry
 * against the application clock, and the kinds of session state. It also tests the store that
 * keeps one encoded session as a single keychain item. The store tests put a simulated keychain
 * behind the real secure key-value store. That lets a test read or seed the item under its full
 * name and make single keychain operations fail. Each asynchronous store call is run to completion
 * with runTask.
 */
#include "zorpa_auth/auth_session_state.h"
#include "zorpa_auth/auth_session_store.h"

#include "platform/secure_storage/simulated_secure_storage.h"
#include "testing/event_loop.h"
#include "runtime/manual_clock.h"
#include "zorpa_utils/secure_key_value_store.h"

#include <gtest/gtest.h>

namespace zorpa_auth {
namespace {

using testing_support::runTask;
// Full item name as the keychain sees it: the secure store's prefix, a dot, then the session key.
// Tests use it to read and seed the item directly.
constexpr const char *kItem = "lorvo_app_credentials_v1.lorvo_auth_session";

// The expiry carries 6 milliseconds, so the encoding test shows the three-digit fraction ".006".
const AuthSession kSession{"sess_1", "secret-token", DateTime::utc(2030, 1, 2, 3, 4, 5, 6)};

TEST(AuthSession, EncodesInKeyOrderAndDecodesBack) {
  // Keys come out in the order id, token, expires_at. The expiry is written in UTC with three
  // fractional digits and a Z.
  EXPECT_EQ(kSession.encode(),
            R"({"id":"sess_1","token":"secret-token","expires_at":"2030-01-02T03:04:05.006Z"})");
  EXPECT_EQ(AuthSession::decode(kSession.encode()), kSession);
}

TEST(AuthSession, DecodingRefusesTextsThatAreNotSessions) {
  // Each text fails in its own way: empty, not JSON, JSON null, an array, an object missing the
  // token, a numeric id, an unparsable expiry, and an expiry given as a number.
  for (const char *text :
       {"", "garbage", "null", "[]", R"({"id":"s","expires_at":"2030-01-01T00:00:00Z"})",
        R"({"id":1,"token":"t","expires_at":"2030-01-01T00:00:00Z"})",
        R"({"id":"s","token":"t","expires_at":"tomorrow"})",
        R"({"id":"s","token":"t","expires_at":1893456000})"}) {
    EXPECT_THROW(AuthSession::decode(text), lorvo_server::ModelFormatError) << text;
  }
}

TEST(AuthSession, TextFormNeverHoldsTheToken) {
  // The token is left out so sessions and states can be logged. The nested forms of a state and of
  // a selected value are checked to keep it out as well.
  EXPECT_EQ(kSession.toString(), "AuthSession(id: sess_1, expiresAt: 2030-01-02 03:04:05.006Z)");
  EXPECT_EQ(
      AuthSessionState::renewed(kSession).toString(),
      "AuthSessionState(renewed, AuthSession(id: sess_1, expiresAt: 2030-01-02 03:04:05.006Z))");
  ASSERT_TRUE(AuthSessionState::signedIn(kSession).selectedValue().has_value());
  EXPECT_EQ(AuthSessionState::signedIn(kSession).selectedValue()->toString(),
            "SelectedValue(value: AuthSession(id: sess_1, expiresAt: 2030-01-02 03:04:05.006Z))");
}

TEST(AuthSession, ExpiresWhenTheClockPassesItsExpiry) {
  runtime::ScopedManualClock clock;
  const DateTime now = DateTime::fromSystemTime(clock->wallNow());
  // The expiry lies 10 s after the manual clock's start. The manual clock moves only on advance,
  // so the checks below land on exact instants.
  const AuthSession session{"s", "t", DateTime(now.instant() + std::chrono::seconds(10))};
  EXPECT_FALSE(session.isExpired());
  // At exactly the expiry the session is still live, which pins a strict comparison.
  clock->advance(std::chrono::seconds(10));
  EXPECT_FALSE(session.isExpired()) << "expired only once the expiry lies in the past";
  // Now 10.001 s have passed, so the expiry lies 1 ms in the past.
  clock->advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(session.isExpired());
}

// Loading has no selected value at all, signedOut selects an empty value, and renewed selects the
// session. A renewed state counts as signed in, yet it differs from signedIn, which is not a
// renewal.
TEST(AuthSessionState, ThreeStateFormOfEachKind) {
  EXPECT_FALSE(AuthSessionState::loading().selectedValue().has_value());
  EXPECT_EQ(AuthSessionState::signedOut().selectedValue(),
            zorpa_utils::SelectedValue<AuthSession>());
  EXPECT_EQ(AuthSessionState::renewed(kSession).selectedValue(),
            zorpa_utils::SelectedValue<AuthSession>(kSession));
  EXPECT_TRUE(AuthSessionState::renewed(kSession).isSignedIn());
  EXPECT_FALSE(AuthSessionState::signedIn(kSession).isRenewal());
  EXPECT_NE(AuthSessionState::signedIn(kSession), AuthSessionState::renewed(kSession));
}

class AuthSessionStoreTest : public ::testing::Test {
protected:
  std::shared_ptr<platform::SimulatedSecureStorage> keychain =
      std::make_shared<platform::SimulatedSecureStorage>();
  // Each test gets a fresh simulated keychain, wrapped by the secure store under the prefix that
  // kItem starts with.
  AuthSessionStore store{
      std::make_shared<zorpa_utils::SecureKeyValueStore>("lorvo_app_credentials_v1", keychain)};
  runtime::ScopedManualClock clock;
};

TEST_F(AuthSessionStoreTest, SavesReadsAndDeletesTheKeychainItem) {
  // An empty keychain reads as no session, not as an error.
  EXPECT_FALSE(runTask(store.readSession()).has_value());
  runTask(store.saveSession(kSession));
  // The stored item is exactly the session's encode output.
  EXPECT_EQ(keychain->items().at(kItem), kSession.encode());
  EXPECT_EQ(runTask(store.readSession()), kSession);
  runTask(store.deleteSession());
  EXPECT_FALSE(keychain->items().contains(kItem));
}

TEST_F(AuthSessionStoreTest, ExpiredAndUnreadableItemsReadAsNoneAndStayInPlace) {
  const AuthSession expired{
      "s", "t",
      DateTime(DateTime::fromSystemTime(clock->wallNow()).instant() - std::chrono::seconds(1))};
  // Three items the store cannot use: a session that expired 1 s before now, broken JSON, and an
  // object without an expiry. Each one reads as none, and the item is left as it was rather than
  // deleted.
  for (const std::string &item :
       {expired.encode(), std::string("{not json"), std::string(R"({"id":"s","token":"t"})")}) {
    keychain->seed(kItem, item);
    EXPECT_FALSE(runTask(store.readSession()).has_value()) << item;
    EXPECT_EQ(keychain->items().at(kItem), item);
  }
}

TEST_F(AuthSessionStoreTest, StoreFailuresReachTheCaller) {
  // Injected write and read failures come out of the store's tasks as exceptions instead of an
  // empty read.
  keychain->setFailure(platform::SimulatedSecureStorage::Operation::Write, "keyring locked");
  EXPECT_THROW(runTask(store.saveSession(kSession)), std::runtime_error);
  keychain->setFailure(platform::SimulatedSecureStorage::Operation::Read, "keyring locked");
  EXPECT_THROW(runTask(store.readSession()), std::runtime_error);
}

} // namespace
} // namespace zorpa_auth
