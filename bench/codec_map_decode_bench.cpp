// Decoding a channel message that holds one map of N string keys, for N from 1,000 to 256,000.
// The time per key stays flat when map decoding is linear.

#include "engine/codec.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void appendSize(engine::Bytes &out, std::uint64_t n) {
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    out.push_back(n != 0 ? (b | 0x80) : b);
  } while (n != 0);
}

engine::Bytes mapMessage(std::size_t count) {
  engine::Bytes out{8};
  appendSize(out, count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string key = "key" + std::to_string(i);
    out.push_back(5);
    appendSize(out, key.size());
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(0);
  }
  return out;
}

void decodeMap(benchmark::State &state) {
  const engine::Bytes message = mapMessage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::codec::decodeValue(message));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(decodeMap)->RangeMultiplier(4)->Range(1000, 256000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
