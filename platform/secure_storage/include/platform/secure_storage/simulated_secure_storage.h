#pragma once

#include "platform/secure_storage/secure_storage_platform.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

// In-memory secure storage for tests and LORVO_PLATFORM=sim: can be seeded, inspected and made
// to fail per operation.
class SimulatedSecureStorage : public SecureStoragePlatform {
public:
  enum class Operation { Read, Write, Remove };

  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<> write(std::string key, std::string value) override;
  QCoro::Task<> remove(std::string key) override;

  void seed(std::string key, std::string value) { items_[std::move(key)] = std::move(value); }
  const std::map<std::string, std::string> &items() const { return items_; }
  // While set, `operation` fails with std::runtime_error(message); nullopt clears it.
  void setFailure(Operation operation, std::optional<std::string> message);
  // Number of calls of each operation so far.
  int callCount(Operation operation) const;

private:
  void begin(Operation operation);
  std::map<std::string, std::string> items_;
  std::map<Operation, std::string> failures_;
  std::map<Operation, int> calls_;
};

} // namespace platform
