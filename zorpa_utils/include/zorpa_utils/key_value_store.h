#pragma once

#include <QCoroTask>

#include <optional>
#include <string>

namespace zorpa_utils {

// An asynchronous store of text values under text keys. Failures reach the caller as exceptions
// at the co_await (StoreError unless stated otherwise). Called on the main thread.
class KeyValueStore {
public:
  virtual ~KeyValueStore() = default;

  // The text stored under `key`, or none when absent.
  virtual QCoro::Task<std::optional<std::string>> getString(std::string key) = 0;
  // Stores `value` under `key`, replacing an earlier value.
  virtual QCoro::Task<> setString(std::string key, std::string value) = 0;
  // Removes `key`; an absent key is no error.
  virtual QCoro::Task<> removeValue(std::string key) = 0;
};

// The stored key: `key` itself without a prefix, else prefix + "." + key.
std::string prefixedKey(const std::optional<std::string> &prefix, const std::string &key);

} // namespace zorpa_utils
