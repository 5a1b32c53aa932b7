/*
 * Tests the two key-value stores over simulated and file-backed platform services. Both store each
 * key under prefixedKey(prefix, key), which joins the two with a dot, or uses the bare key when
 * there is no prefix. The platform service is either passed in directly or looked up in a
 * ServiceRegistry when the store is constructed, and a missing service is a StateError at that
 * point. Platform failures in getString, setString and removeValue are expected to reach the
 * caller as std::runtime_error.
 */
#include "zorpa_utils/errors.h"
#include "zorpa_utils/secure_key_value_store.h"
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "engine/service_registry.h"
#include "platform/preferences/file_preferences.h"
#include "platform/preferences/simulated_preferences.h"
#include "platform/secure_storage/simulated_secure_storage.h"

#include "testing/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

using namespace zorpa_utils;
using testing_support::runTask;

namespace {

TEST(PrefixedKeyTest, PrefixJoinsWithADot) {
  struct Case {
    std::optional<std::string> prefix;
    std::string key;
    std::string stored;
  };
  const Case cases[] = {
      {std::nullopt, "app_settings", "app_settings"},
      {"p", "app_settings", "p.app_settings"},
      {"lorvo_app_settings_v1", "app_settings", "lorvo_app_settings_v1.app_settings"},
      {"a.b", "c", "a.b.c"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(prefixedKey(c.prefix, c.key), c.stored) << c.key;
  }
}

TEST(SharedPreferencesKeyValueStoreTest, StoresUnderThePrefixedKeyOnly) {
  auto preferences = std::make_shared<platform::SimulatedPreferences>();
  SharedPreferencesKeyValueStore plain(std::nullopt, preferences);
  // Both stores share one preferences object, so the entries check below shows each write landed
  // only under its own stored key.
  SharedPreferencesKeyValueStore prefixed("p", preferences);

  runTask(plain.setString("app_settings", "plain"));
  runTask(prefixed.setString("app_settings", "prefixed"));
  const std::map<std::string, std::string> expected = {{"app_settings", "plain"},
                                                       {"p.app_settings", "prefixed"}};
  EXPECT_EQ(preferences->entries(), expected);
  EXPECT_EQ(runTask(plain.getString("app_settings")), "plain");
  EXPECT_EQ(runTask(prefixed.getString("app_settings")), "prefixed");

  runTask(prefixed.removeValue("app_settings"));
  EXPECT_EQ(runTask(prefixed.getString("app_settings")), std::nullopt);
  // Removing the prefixed key leaves the plain store's entry under the bare key untouched.
  EXPECT_EQ(runTask(plain.getString("app_settings")), "plain");
  // Removing a key that was never stored is not an error.
  EXPECT_NO_THROW(runTask(prefixed.removeValue("never_stored")));
}

TEST(SharedPreferencesKeyValueStoreTest, CreationFailsAtOnceWithoutAPreferencesImplementation) {
  engine::ServiceRegistry services;
  try {
    SharedPreferencesKeyValueStore store("p", services);
    FAIL() << "created a store without preferences";
  } catch (const StateError &error) {
    EXPECT_STREQ(error.what(), SharedPreferencesKeyValueStore::kMissingPlatformMessage);
    // The message must equal the published constant and also contain the phrase about setting a
    // platform instance.
    EXPECT_NE(std::string(error.what()).find("platform instance must be set"), std::string::npos);
  }
  services.install<platform::PreferencesPlatform>(
      std::make_shared<platform::SimulatedPreferences>());
  EXPECT_NO_THROW(SharedPreferencesKeyValueStore("p", services));
}

TEST(SharedPreferencesKeyValueStoreTest, UsesTheGloballyRegisteredImplementation) {
  auto &global = engine::ServiceRegistry::global();
  // The global registry is shared, so whatever was installed before is saved here and put back at
  // the end.
  auto previous = global.find<platform::PreferencesPlatform>();
  auto preferences = std::make_shared<platform::SimulatedPreferences>();
  global.install<platform::PreferencesPlatform>(preferences);
  SharedPreferencesKeyValueStore store("lorvo_app_settings_v1");
  runTask(store.setString("app_settings", "{}"));
  EXPECT_EQ(preferences->entries().at("lorvo_app_settings_v1.app_settings"), "{}");
  global.remove<platform::PreferencesPlatform>();
  // After removal, construction from the global registry fails at once with StateError.
  EXPECT_THROW(SharedPreferencesKeyValueStore("x"), StateError);
  if (previous) {
    global.install<platform::PreferencesPlatform>(previous);
  }
}

TEST(SharedPreferencesKeyValueStoreTest, PlatformFailuresReachTheCaller) {
  auto preferences = std::make_shared<platform::SimulatedPreferences>();
  SharedPreferencesKeyValueStore store("p", preferences);
  // One failure switch makes all three operations throw.
  preferences->setFailure("disk full");
  EXPECT_THROW(runTask(store.getString("k")), std::runtime_error);
  EXPECT_THROW(runTask(store.setString("k", "v")), std::runtime_error);
  EXPECT_THROW(runTask(store.removeValue("k")), std::runtime_error);
}

TEST(SharedPreferencesKeyValueStoreTest, OverTheFileBackendValuesSurviveANewStore) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Lorvo/preferences.json");
  {
    SharedPreferencesKeyValueStore store("lorvo_app_server_config_v1",
                                         std::make_shared<platform::FilePreferences>(path));
    runTask(store.setString("server_config", R"({"serverKey":"x"})"));
  }
  SharedPreferencesKeyValueStore reopened("lorvo_app_server_config_v1",
                                          std::make_shared<platform::FilePreferences>(path));
  EXPECT_EQ(runTask(reopened.getString("server_config")), R"({"serverKey":"x"})");
}

TEST(SecureKeyValueStoreTest, EachPrefixedKeyIsOneItem) {
  auto storage = std::make_shared<platform::SimulatedSecureStorage>();
  storage->seed("lorvo_app_credentials_v1.lorvo_auth_session", "old");
  SecureKeyValueStore store("lorvo_app_credentials_v1", storage);
  EXPECT_EQ(runTask(store.getString("lorvo_auth_session")), "old");
  runTask(store.setString("lorvo_auth_session", "new"));
  runTask(store.setString("other", "x"));
  const std::map<std::string, std::string> expected = {
      {"lorvo_app_credentials_v1.lorvo_auth_session", "new"},
      {"lorvo_app_credentials_v1.other", "x"}};
  // Each key is a separate secure item named by its prefixed key, and setString overwrote the
  // seeded value.
  EXPECT_EQ(storage->items(), expected);
  runTask(store.removeValue("lorvo_auth_session"));
  EXPECT_EQ(runTask(store.getString("lorvo_auth_session")), std::nullopt);
  // The bare key never appears as an item name; only the prefixed form is used.
  EXPECT_EQ(storage->items().count("lorvo_auth_session"), 0u);
}

TEST(SecureKeyValueStoreTest, FailuresOfEachOperationReachTheCaller) {
  using Op = platform::SimulatedSecureStorage::Operation;
  auto storage = std::make_shared<platform::SimulatedSecureStorage>();
  SecureKeyValueStore store("p", storage);
  struct Case {
    Op operation;
    std::function<QCoro::Task<>()> call;
  };
  const Case cases[] = {
      {Op::Read, [&]() -> QCoro::Task<> { co_await store.getString("k"); }},
      {Op::Write, [&]() -> QCoro::Task<> { co_await store.setString("k", "v"); }},
      {Op::Remove, [&]() -> QCoro::Task<> { co_await store.removeValue("k"); }},
  };
  for (const auto &c : cases) {
    storage->setFailure(c.operation, "keyring locked");
    try {
      runTask(c.call());
      ADD_FAILURE() << "no failure for operation " << static_cast<int>(c.operation);
    } catch (const std::runtime_error &error) {
      // The platform's message reaches the caller unchanged.
      EXPECT_STREQ(error.what(), "keyring locked");
    }
    storage->setFailure(c.operation, std::nullopt);
    EXPECT_NO_THROW(runTask(c.call()));
    // Two calls counted means the failing call also reached the storage, and clearing the failure
    // lets the same operation succeed on the next call.
    EXPECT_EQ(storage->callCount(c.operation), 2);
  }
}

TEST(SecureKeyValueStoreTest, CreationFailsWithoutASecureStorageImplementation) {
  engine::ServiceRegistry services;
  // Creation fails only while no secure storage is installed; installing one makes the same
  // construction succeed.
  EXPECT_THROW(SecureKeyValueStore("p", services), StateError);
  services.install<platform::SecureStoragePlatform>(
      std::make_shared<platform::SimulatedSecureStorage>());
  EXPECT_NO_THROW(SecureKeyValueStore("p", services));
}

} // namespace
