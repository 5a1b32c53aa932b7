#pragma once

#include <cstdint>

namespace platform {

class RandomPlatform {
public:
  virtual ~RandomPlatform() = default;
  // A whole number drawn uniformly from [low, high], both included.
  virtual std::int64_t uniformInt(std::int64_t low, std::int64_t high) = 0;
};

} // namespace platform
