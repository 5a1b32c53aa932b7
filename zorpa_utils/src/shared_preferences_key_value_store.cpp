/*
 * Implements the key-value store on the platform preferences. Every key is passed through
 * prefixedKey with the optional prefix, and each call is forwarded to the preferences object's
 * getString, setString or remove. Both convenience constructors delegate to the one taking the
 * pointer, which throws StateError when that pointer is null.
 */
#include "zorpa_utils/shared_preferences_key_value_store.h"

#include "zorpa_utils/errors.h"

#include "engine/service_registry.h"
#include "platform/preferences/preferences_platform.h"

namespace zorpa_utils {

const char *const SharedPreferencesKeyValueStore::kMissingPlatformMessage =
    "The preferences platform instance must be set: no preferences implementation is "
    "registered.";

// With no prefix, keys are stored unchanged.
SharedPreferencesKeyValueStore::SharedPreferencesKeyValueStore(std::optional<std::string> prefix)
    : SharedPreferencesKeyValueStore(std::move(prefix), engine::ServiceRegistry::global()) {}

SharedPreferencesKeyValueStore::SharedPreferencesKeyValueStore(std::optional<std::string> prefix,
                                                               engine::ServiceRegistry &services)
    : SharedPreferencesKeyValueStore(std::move(prefix),
                                     services.find<platform::PreferencesPlatform>()) {}

SharedPreferencesKeyValueStore::SharedPreferencesKeyValueStore(
    std::optional<std::string> prefix, std::shared_ptr<platform::PreferencesPlatform> preferences)
    : preferences_(std::move(preferences)), prefix_(std::move(prefix)) {
  if (!preferences_) {
    throw StateError(kMissingPlatformMessage);
  }
}

QCoro::Task<std::optional<std::string>> SharedPreferencesKeyValueStore::getString(std::string key) {
  // The shared pointer is copied into the coroutine frame so the preferences object outlives the
  // await, even if this store does not.
  auto preferences = preferences_;
  co_return co_await preferences->getString(prefixedKey(prefix_, key));
}

QCoro::Task<> SharedPreferencesKeyValueStore::setString(std::string key, std::string value) {
  auto preferences = preferences_;
  // The value is moved into the call, so the caller's copy is not kept here.
  co_await preferences->setString(prefixedKey(prefix_, key), std::move(value));
}

QCoro::Task<> SharedPreferencesKeyValueStore::removeValue(std::string key) {
  auto preferences = preferences_;
  co_await preferences->remove(prefixedKey(prefix_, key));
}

} // namespace zorpa_utils
