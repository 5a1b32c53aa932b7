#pragma once

#include "platform/audio/audio_types.h"

#include <cstdint>
#include <functional>
#include <span>

namespace platform::audio_detail {

// dBFS of the root mean square of `samples` (16-bit PCM); Amplitude::kSilenceDbfs for silence or
// no samples.
double rmsDbfs(std::span<const std::int16_t> samples);

// Turns a run of captured samples into one reading per `samplesPerReading` samples. Not thread
// safe: one producer feeds it.
class LevelMeter {
public:
  using Sink = std::function<void(const Amplitude &)>;

  LevelMeter(std::int64_t samplesPerReading, Sink sink);

  void feed(std::span<const std::int16_t> samples);

private:
  std::int64_t samplesPerReading_;
  Sink sink_;
  double sumOfSquares_ = 0;
  std::int64_t count_ = 0;
  double max_ = Amplitude::kSilenceDbfs;
};

} // namespace platform::audio_detail
