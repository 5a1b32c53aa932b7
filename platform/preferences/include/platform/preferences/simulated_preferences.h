#pragma once

#include "platform/preferences/preferences_platform.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

// In-memory preferences for tests and LORVO_PLATFORM=sim: deterministic, inspectable, and able
// to fail on demand.
class SimulatedPreferences : public PreferencesPlatform {
public:
  QCoro::Task<std::optional<std::string>> getString(std::string key) override;
  QCoro::Task<> setString(std::string key, std::string value) override;
  QCoro::Task<> remove(std::string key) override;

  // Everything stored, by stored key.
  const std::map<std::string, std::string> &entries() const { return entries_; }
  void seed(std::string key, std::string value) { entries_[std::move(key)] = std::move(value); }
  // While set, every operation fails with std::runtime_error(message).
  void setFailure(std::optional<std::string> message) { failure_ = std::move(message); }

private:
  void throwIfFailing() const;
  std::map<std::string, std::string> entries_;
  std::optional<std::string> failure_;
};

} // namespace platform
