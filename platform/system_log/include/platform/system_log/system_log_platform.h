#pragma once

#include <memory>
#include <string_view>

namespace platform {

// The system log of the machine. Every line is written as a plain message: a '%' in it is
// printed as it stands, never read as a format directive.
class SystemLogPlatform {
public:
  virtual ~SystemLogPlatform() = default;
  virtual void write(std::string_view message) = 0;
};

} // namespace platform
