#include "platform/secure_storage/keychain_secure_storage.h"

#include "testing/event_loop.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using platform::KeychainSecureStorage;
using testing_support::runTask;

namespace {

bool envIs(const char *name, const char *value) {
  const char *actual = std::getenv(name);
  return actual != nullptr && std::strcmp(actual, value) == 0;
}

// Runs against the Secret Service of the session (tools/with_test_session.sh starts a throwaway
// unlocked keyring). In CI, or when the session script says it started one, a missing Secret
// Service is a failure, not a skip.
class RealSecretServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!KeychainSecureStorage::secretServiceAvailable()) {
      if (envIs("CI", "true") || envIs("LORVO_TEST_SECRET_SERVICE", "1")) {
        FAIL() << "No Secret Service answers on the session bus; run the tests through "
                  "tools/with_test_session.sh";
      }
      GTEST_SKIP() << "No Secret Service on this session bus";
    }
  }
  // A service name of its own, so that runs never see each other's items.
  const QString service = "LorvoTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(RealSecretServiceTest, ItemsRoundTripThroughTheKeyring) {
  KeychainSecureStorage storage(service);
  const std::string key = "lorvo_app_credentials_v1.lorvo_auth_session";
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
  runTask(storage.write(key, R"({"token":"secret-ä"})"));
  runTask(storage.write("lorvo_app_credentials_v1.other", "second item"));
  EXPECT_FALSE(storage.usingMemoryFallback());

  // A fresh instance holds nothing in memory: what it reads comes from the keyring.
  KeychainSecureStorage fresh(service);
  EXPECT_EQ(runTask(fresh.read(key)), R"({"token":"secret-ä"})");
  runTask(fresh.write(key, "replaced"));
  EXPECT_EQ(runTask(storage.read(key)), "replaced");

  runTask(storage.remove(key));
  EXPECT_EQ(runTask(fresh.read(key)), std::nullopt);
  EXPECT_EQ(runTask(fresh.read("lorvo_app_credentials_v1.other")), "second item");
  EXPECT_NO_THROW(runTask(storage.remove(key))) << "removing an absent item is no error";
  runTask(storage.remove("lorvo_app_credentials_v1.other"));
}

TEST_F(RealSecretServiceTest, ServicesAreSeparate) {
  KeychainSecureStorage mine(service);
  KeychainSecureStorage other(service + "-other");
  runTask(mine.write("k", "mine"));
  EXPECT_EQ(runTask(other.read("k")), std::nullopt);
  runTask(mine.remove("k"));
}

} // namespace
