#include "../src/linux/sample_batcher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using platform::audio_detail::SampleBatcher;

namespace {

struct BatchCase {
  const char *what;
  std::size_t frameSamples;
  std::vector<std::size_t> chunks; // sizes of the captured chunks, in order
  // After each chunk: does the encoder wake?
  std::vector<bool> wakes;
};

} // namespace

// The encoder wakes once a whole frame is waiting, not for each chunk, and a batch holds every
// sample captured since the last one, in order.
TEST(SampleBatcherTest, WakesForWholeFramesAndHandsOverEverySampleInOrder) {
  const BatchCase cases[] = {
      {"chunks smaller than a frame", 1024, {320, 320, 320, 64}, {false, false, false, true}},
      {"a chunk of a frame and more", 1024, {1500}, {true}},
      {"stereo frames", 2048, {882, 882, 882}, {false, false, true}},
      {"one sample short", 4, {1, 2}, {false, false}},
  };
  for (const BatchCase &c : cases) {
    SampleBatcher batcher(c.frameSamples);
    std::vector<std::int16_t> captured;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      std::vector<std::int16_t> chunk(c.chunks[i]);
      std::iota(chunk.begin(), chunk.end(), std::int16_t(captured.size()));
      captured.insert(captured.end(), chunk.begin(), chunk.end());
      EXPECT_EQ(batcher.add(chunk), c.wakes[i]) << c.what << ", chunk " << i;
    }
    std::vector<std::int16_t> batch{-1, -1};
    batcher.takeInto(batch);
    EXPECT_EQ(batch, captured) << c.what << ": the batch is everything captured, in order";
    EXPECT_EQ(batcher.waiting(), 0u) << c.what;
    EXPECT_FALSE(batcher.frameReady()) << c.what;
  }
}

// After a batch was taken, the next wake needs a whole frame again; the buffers swap, so what
// is captured next does not reach the batch already handed over.
TEST(SampleBatcherTest, AfterABatchTheNextFrameStartsAgain) {
  SampleBatcher batcher(4);
  EXPECT_TRUE(batcher.add(std::vector<std::int16_t>{1, 2, 3, 4, 5}));
  std::vector<std::int16_t> first;
  batcher.takeInto(first);
  EXPECT_FALSE(batcher.add(std::vector<std::int16_t>{6, 7, 8}));
  EXPECT_EQ(first, (std::vector<std::int16_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(batcher.add(std::vector<std::int16_t>{9}));
  std::vector<std::int16_t> second;
  batcher.takeInto(second);
  EXPECT_EQ(second, (std::vector<std::int16_t>{6, 7, 8, 9}));
  // The frame size the encoder reports once it is open takes over.
  batcher.setFrameSamples(2);
  EXPECT_TRUE(batcher.add(std::vector<std::int16_t>{10, 11}));
}
