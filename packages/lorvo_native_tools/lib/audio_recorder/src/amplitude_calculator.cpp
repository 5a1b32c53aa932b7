/*
 * Maps each dBFS reading linearly onto 0..1 above the floor, then smooths it with the two entries
 * before it. The smoothed value is written back into a bounded history.
 */
#include "lorvo_native_tools/audio_recorder/amplitude_calculator.h"

namespace lorvo_native_tools {

AmplitudeCalculator::AmplitudeCalculator(double floorDb, std::size_t historySize)
    : floorDb_(floorDb), historySize_(historySize) {}

double AmplitudeCalculator::addValue(double dbfs) {
  const double clamped = dbfs > 0 ? 0 : dbfs;
  // With a -60 floor, -30 gives 30 / 60 = 0.5.
  const double level = clamped > floorDb_ ? (clamped - floorDb_) / -floorDb_ : 0;
  history_.push_back(level);
  if (history_.size() > historySize_) {
    history_.pop_front();
  }
  if (history_.size() < 3) {
    return level;
  }
  const std::size_t n = history_.size();
  const double smoothed = 0.6 * history_[n - 1] + 0.3 * history_[n - 2] + 0.1 * history_[n - 3];
  // The smoothed value replaces the raw one, so later readings are smoothed over already smoothed
  // entries.
  history_.back() = smoothed;
  return smoothed;
}

} // namespace lorvo_native_tools
