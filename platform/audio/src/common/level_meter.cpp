/*
 * Converts 16-bit PCM into dBFS levels. rmsDbfs measures one whole span at once, while LevelMeter
 * sums squares across feed calls and hands its sink one Amplitude per full block, carrying a
 * partial block over to the next call.
 */
#include "level_meter.h"

#include <algorithm>
#include <cmath>

namespace platform::audio_detail {

namespace {
constexpr double kFullScale = 32768.0;

double dbfsOfMeanSquare(double meanSquare) {
  if (meanSquare <= 0) {
    return Amplitude::kSilenceDbfs;
  }
  // Full scale is 32768 squared, so a mean square of 327.68 squared gives -40 dB; anything louder
  // than 0 or quieter than kSilenceDbfs is clamped.
  const double db = 10.0 * std::log10(meanSquare / (kFullScale * kFullScale));
  return std::clamp(db, Amplitude::kSilenceDbfs, 0.0);
}
} // namespace

double rmsDbfs(std::span<const std::int16_t> samples) {
  if (samples.empty()) {
    return Amplitude::kSilenceDbfs;
  }
  double sum = 0;
  for (std::int16_t sample : samples) {
    sum += double(sample) * double(sample);
  }
  return dbfsOfMeanSquare(sum / double(samples.size()));
}

// A count below one becomes one, so a reading never divides by zero samples.
LevelMeter::LevelMeter(std::int64_t samplesPerReading, Sink sink)
    : samplesPerReading_(std::max<std::int64_t>(1, samplesPerReading)), sink_(std::move(sink)) {}

void LevelMeter::feed(std::span<const std::int16_t> samples) {
  for (std::int16_t sample : samples) {
    sumOfSquares_ += double(sample) * double(sample);
    if (++count_ == samplesPerReading_) {
      const double current = dbfsOfMeanSquare(sumOfSquares_ / double(count_));
      // max_ is never reset, so it is the loudest reading since construction.
      max_ = std::max(max_, current);
      sumOfSquares_ = 0;
      count_ = 0;
      sink_(Amplitude{current, max_});
    }
  }
}

} // namespace platform::audio_detail
