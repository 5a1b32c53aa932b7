#pragma once

#include <cstddef>
#include <deque>

namespace lorvo_native_tools {

// Turns level readings in dBFS into smoothed levels between 0 and 1 for the level meter: the
// floor and above map linearly onto 0..1, and from the third reading on each level is 0.6 of
// the newest, 0.3 of the one before and 0.1 of the one before that, over the smoothed history.
class AmplitudeCalculator {
public:
  explicit AmplitudeCalculator(double floorDb = -60.0, std::size_t historySize = 200);

  // The level to show for one reading.
  double addValue(double dbfs);

  const std::deque<double> &history() const { return history_; }

private:
  double floorDb_;
  std::size_t historySize_;
  std::deque<double> history_;
};

} // namespace lorvo_native_tools
