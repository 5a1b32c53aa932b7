#pragma once

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The operating-system user's preferences: text values under text keys, shared by every part of
// the program. Operations complete in call order. Failures are exceptions at the co_await.
// Called on the main thread.
class PreferencesPlatform {
public:
  virtual ~PreferencesPlatform() = default;

  virtual QCoro::Task<std::optional<std::string>> getString(std::string key) = 0;
  virtual QCoro::Task<> setString(std::string key, std::string value) = 0;
  // An absent key is no error.
  virtual QCoro::Task<> remove(std::string key) = 0;
};

} // namespace platform
