/*
 * Implements the key-value store on the platform's secure storage. Every key is passed through
 * prefixedKey with the store's prefix, and reads, writes and removals go straight to the storage's
 * read, write and remove calls. Both convenience constructors delegate to the one taking the
 * storage pointer, which is where the null check lives.
 */
#include "zorpa_utils/secure_key_value_store.h"

#include "zorpa_utils/errors.h"

#include "engine/service_registry.h"
#include "platform/secure_storage/secure_storage_platform.h"

namespace zorpa_utils {

const char *const SecureKeyValueStore::kMissingPlatformMessage =
    "The secure storage platform instance must be set: no secure storage implementation is "
    "registered.";

SecureKeyValueStore::SecureKeyValueStore(std::string prefix)
    : SecureKeyValueStore(std::move(prefix), engine::ServiceRegistry::global()) {}

SecureKeyValueStore::SecureKeyValueStore(std::string prefix, engine::ServiceRegistry &services)
    : SecureKeyValueStore(std::move(prefix), services.find<platform::SecureStoragePlatform>()) {}

SecureKeyValueStore::SecureKeyValueStore(
    std::string prefix, std::shared_ptr<platform::SecureStoragePlatform> secureStorage)
    : secureStorage_(std::move(secureStorage)), prefix_(std::move(prefix)) {
  if (!secureStorage_) {
    throw StateError(kMissingPlatformMessage);
  }
}

QCoro::Task<std::optional<std::string>> SecureKeyValueStore::getString(std::string key) {
  // The local copy of the shared pointer keeps the storage alive across the suspension, even if
  // this store is destroyed in the meantime. The prefixed key is computed before suspending.
  auto storage = secureStorage_;
  co_return co_await storage->read(prefixedKey(prefix_, key));
}

QCoro::Task<> SecureKeyValueStore::setString(std::string key, std::string value) {
  auto storage = secureStorage_;
  co_await storage->write(prefixedKey(prefix_, key), std::move(value));
}

QCoro::Task<> SecureKeyValueStore::removeValue(std::string key) {
  auto storage = secureStorage_;
  co_await storage->remove(prefixedKey(prefix_, key));
}

} // namespace zorpa_utils
