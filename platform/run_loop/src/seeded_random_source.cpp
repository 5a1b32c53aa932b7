/*
 * Draws each number with a uniform distribution over a 64-bit Mersenne Twister seeded once, and
 * appends every draw to draws_. The same seed therefore gives the same recorded sequence.
 */
#include "platform/run_loop/seeded_random_source.h"

namespace platform {

SeededRandomSource::SeededRandomSource(std::uint64_t seed) : engine_(seed) {}

std::int64_t SeededRandomSource::uniformInt(std::int64_t low, std::int64_t high) {
  std::uniform_int_distribution<std::int64_t> distribution(low, high);
  const std::int64_t value = distribution(engine_);
  draws_.push_back(value);
  return value;
}

} // namespace platform
