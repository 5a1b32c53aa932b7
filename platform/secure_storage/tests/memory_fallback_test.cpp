// Runs with a session bus address that leads nowhere, as on a machine without a Secret Service.
#include "platform/secure_storage/keychain_secure_storage.h"

#include "testing/event_loop.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

using platform::KeychainSecureStorage;
using testing_support::runTask;

namespace {

// The fallback is judged across five calls: values written to this instance read back, a removed
// key reads as nullopt, and standard error carries exactly one notice line that mentions "in
// memory" but never the secret.
TEST(KeychainMemoryFallbackTest, KeepsValuesInMemoryAndSaysSoOnce) {
  // With a Secret Service reachable, the calls below would go to a real keyring instead of the
  // memory fallback, so the test stops here.
  ASSERT_FALSE(KeychainSecureStorage::secretServiceAvailable());
  const std::string secret = "session-token-4711-never-on-disk";
  KeychainSecureStorage storage("LorvoFallbackTest");
  // Capture starts before the first write, so the notice is counted whichever call prints it.
  testing::internal::CaptureStderr();
  runTask(storage.write("lorvo_app_credentials_v1.lorvo_auth_session", secret));
  EXPECT_EQ(runTask(storage.read("lorvo_app_credentials_v1.lorvo_auth_session")), secret);
  runTask(storage.write("other", "x"));
  runTask(storage.remove("other"));
  // A removed key reads as nullopt, so remove acts on the memory store too, not only write and
  // read.
  EXPECT_EQ(runTask(storage.read("other")), std::nullopt);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(storage.usingMemoryFallback());

  // Counting newlines over all five calls checks that the notice is printed once, not once per
  // operation.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_NE(printed.find("in memory"), std::string::npos) << printed;
  EXPECT_EQ(printed.find(secret), std::string::npos);

  // Nothing with the secret was written below the private configuration, data or cache folders.
  for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    QDirIterator it(qEnvironmentVariable(variable), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      // A file that cannot be opened fails the test instead of being skipped, since its contents
      // could not be checked.
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_FALSE(file.readAll().contains(secret.c_str())) << file.fileName().toStdString();
    }
  }
}

// Two storages with the same service name still keep separate memory: a value written through one
// is absent from the other.
TEST(KeychainMemoryFallbackTest, InstancesDoNotShareMemory) {
  KeychainSecureStorage first("LorvoFallbackTest");
  KeychainSecureStorage second("LorvoFallbackTest");
  runTask(first.write("k", "v"));
  EXPECT_EQ(runTask(second.read("k")), std::nullopt);
}

} // namespace
