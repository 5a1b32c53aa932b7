/*
 * Keeps items in an in-memory map, with failures and call counts that can be set and read: each
 * operation counts its call, then throws the message set for its kind, if any, and only then
 * touches the items.
 */
#include "platform/secure_storage/simulated_secure_storage.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {

void SimulatedSecureStorage::begin(Operation operation) {
  // Counted before the failure check, so a failed call still counts.
  ++calls_[operation];
  if (auto it = failures_.find(operation); it != failures_.end()) {
    throw std::runtime_error(it->second);
  }
}

void SimulatedSecureStorage::setFailure(Operation operation, std::optional<std::string> message) {
  if (message) {
    failures_[operation] = std::move(*message);
  } else {
    // nullopt clears the failure, so that operation works again.
    failures_.erase(operation);
  }
}

int SimulatedSecureStorage::callCount(Operation operation) const {
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

QCoro::Task<std::optional<std::string>> SimulatedSecureStorage::read(std::string key) {
  begin(Operation::Read);
  auto it = items_.find(key);
  co_return it == items_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

QCoro::Task<> SimulatedSecureStorage::write(std::string key, std::string value) {
  begin(Operation::Write);
  items_[std::move(key)] = std::move(value);
  co_return;
}

QCoro::Task<> SimulatedSecureStorage::remove(std::string key) {
  begin(Operation::Remove);
  items_.erase(key);
  co_return;
}

} // namespace platform
