#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Secure credential storage: secret text values under text keys, each key one item. No value is
// ever written in clear or logged. Failures are exceptions at the co_await. Main thread only.
class SecureStoragePlatform {
public:
  virtual ~SecureStoragePlatform() = default;

  virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;
  virtual QCoro::Task<> write(std::string key, std::string value) = 0;
  // An absent key is no error.
  virtual QCoro::Task<> remove(std::string key) = 0;
};

} // namespace platform
