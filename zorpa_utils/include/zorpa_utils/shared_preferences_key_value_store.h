#pragma once

#include "zorpa_utils/key_value_store.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class PreferencesPlatform;
}
namespace engine {
class ServiceRegistry;
}

namespace zorpa_utils {

// A KeyValueStore over the platform preferences (one JSON file per operating-system user).
// Every key is stored as prefixedKey(prefix, key).
class SharedPreferencesKeyValueStore : public KeyValueStore {
public:
  // Uses the preferences implementation installed in `services` (default: the global registry).
  // Throws StateError at once when none is installed.
  explicit SharedPreferencesKeyValueStore(std::optional<std::string> prefix = std::nullopt);
  SharedPreferencesKeyValueStore(std::optional<std::string> prefix,
                                 engine::ServiceRegistry &services);
  // Uses `preferences` directly (must not be null).
  SharedPreferencesKeyValueStore(std::optional<std::string> prefix,
                                 std::shared_ptr<platform::PreferencesPlatform> preferences);

  QCoro::Task<std::optional<std::string>> getString(std::string key) override;
  QCoro::Task<> setString(std::string key, std::string value) override;
  QCoro::Task<> removeValue(std::string key) override;

  const std::optional<std::string> &prefix() const { return prefix_; }

  // The text of the StateError thrown when no preferences implementation is installed.
  static const char *const kMissingPlatformMessage;

private:
  std::shared_ptr<platform::PreferencesPlatform> preferences_;
  std::optional<std::string> prefix_;
};

} // namespace zorpa_utils
