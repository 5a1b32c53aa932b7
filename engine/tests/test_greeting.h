#pragma once

#include <string>

namespace engine_test {

// A service that the view controller test installs and the test application library finds in
// the global service registry.
class TestGreeting {
public:
  virtual ~TestGreeting() = default;
  virtual std::string text() const = 0;
};

constexpr const char *kStartedChannel = "engine_test/started";

} // namespace engine_test
