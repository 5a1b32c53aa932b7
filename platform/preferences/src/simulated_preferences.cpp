/*
 * Keeps the entries in an in-memory map and checks the failure switch at the start of every
 * operation, so while a failure is set the call throws before anything is read or changed.
 */
#include "platform/preferences/simulated_preferences.h"

#include <stdexcept>

namespace platform {

void SimulatedPreferences::throwIfFailing() const {
  if (failure_) {
    throw std::runtime_error(*failure_);
  }
}

QCoro::Task<std::optional<std::string>> SimulatedPreferences::getString(std::string key) {
  // The throw happens inside the coroutine body, so the caller meets it at the co_await, as the
  // interface promises.
  throwIfFailing();
  auto it = entries_.find(key);
  co_return it == entries_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

QCoro::Task<> SimulatedPreferences::setString(std::string key, std::string value) {
  throwIfFailing();
  entries_[std::move(key)] = std::move(value);
  co_return;
}

QCoro::Task<> SimulatedPreferences::remove(std::string key) {
  throwIfFailing();
  entries_.erase(key);
  co_return;
}

} // namespace platform
