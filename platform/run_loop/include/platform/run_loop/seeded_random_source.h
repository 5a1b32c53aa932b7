#pragma once

#include "platform/run_loop/random_platform.h"

#include <cstdint>
#include <random>
#include <vector>

namespace platform {

// A random source whose draws follow from its seed, and that remembers them, so that tests can
// check what was done with each draw.
class SeededRandomSource : public RandomPlatform {
public:
  explicit SeededRandomSource(std::uint64_t seed);
  std::int64_t uniformInt(std::int64_t low, std::int64_t high) override;

  const std::vector<std::int64_t> &draws() const { return draws_; }

private:
  std::mt19937_64 engine_;
  std::vector<std::int64_t> draws_;
};

} // namespace platform
