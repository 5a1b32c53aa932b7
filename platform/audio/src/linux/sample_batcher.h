#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform::audio_detail {

// Captured samples on their way from the capture thread to the encoder's thread: collected
// until they make a whole encoder frame, then taken as one batch. A capture delivers chunks far
// smaller than a frame (hundreds a second against an AAC frame's 15.6), so waking the encoder
// for each would cost more than encoding. The two sides swap buffers, so steady recording
// allocates nothing. Not synchronised: the recording session's lock guards it.
class SampleBatcher {
public:
  explicit SampleBatcher(std::size_t frameSamples) { setFrameSamples(frameSamples); }

  // Interleaved samples of one encoder frame; a batch is ready from this many on.
  void setFrameSamples(std::size_t frameSamples) {
    frameSamples_ = frameSamples > 0 ? frameSamples : 1;
    waiting_.reserve(frameSamples_ * 4);
  }

  // Adds captured samples; true when a whole frame is waiting, so the encoder should wake.
  bool add(std::span<const std::int16_t> samples) {
    waiting_.insert(waiting_.end(), samples.begin(), samples.end());
    return frameReady();
  }

  bool frameReady() const { return waiting_.size() >= frameSamples_; }
  std::size_t waiting() const { return waiting_.size(); }

  // Hands everything waiting over in `batch` (whose old content is dropped, its room kept for
  // the next swap), in capture order.
  void takeInto(std::vector<std::int16_t> &batch) {
    batch.clear();
    std::swap(batch, waiting_);
  }

private:
  std::size_t frameSamples_ = 1;
  std::vector<std::int16_t> waiting_;
};

} // namespace platform::audio_detail
