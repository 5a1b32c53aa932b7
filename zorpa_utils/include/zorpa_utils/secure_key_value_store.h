#pragma once

#include "zorpa_utils/key_value_store.h"

#include <memory>
#include <string>

namespace platform {
class SecureStoragePlatform;
}
namespace engine {
class ServiceRegistry;
}

namespace zorpa_utils {

// A KeyValueStore over the platform's secure credential storage (the Secret Service keyring);
// each prefixed key is one item. Values never pass through a log line.
class SecureKeyValueStore : public KeyValueStore {
public:
  // Uses the secure storage installed in `services` (default: the global registry). Throws
  // StateError at once when none is installed.
  explicit SecureKeyValueStore(std::string prefix);
  SecureKeyValueStore(std::string prefix, engine::ServiceRegistry &services);
  // Uses `secureStorage` directly (must not be null).
  SecureKeyValueStore(std::string prefix,
                      std::shared_ptr<platform::SecureStoragePlatform> secureStorage);

  QCoro::Task<std::optional<std::string>> getString(std::string key) override;
  QCoro::Task<> setString(std::string key, std::string value) override;
  QCoro::Task<> removeValue(std::string key) override;

  const std::string &prefix() const { return prefix_; }

  static const char *const kMissingPlatformMessage;

private:
  std::shared_ptr<platform::SecureStoragePlatform> secureStorage_;
  std::string prefix_;
};

} // namespace zorpa_utils
