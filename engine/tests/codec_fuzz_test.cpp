// A bounded, deterministic mutation fuzz run of the three decoders. Inputs are mutated from
// valid encodings (bit flips, byte replacements, truncations, insertions, duplications and
// splices); each one must be refused with CodecError or decode to a result that re-encodes to
// the same bytes.
#include "decode_check.h"

#include "engine/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using engine::Bytes;
using engine::ErrorReply;
using engine::MethodCall;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
namespace codec = engine::codec;

// A small fixed generator, so that every platform runs the same inputs.
class SplitMix64 {
public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

private:
  std::uint64_t state_;
};

std::vector<Bytes> seedCorpus() {
  const Value nested(ValueMap{
      {"devices", ValueList{ValueMap{{"vendorId", 1112}, {"productId", 3}, {"data", Bytes{2, 1}}},
                            ValueMap{{1, 2.5}, {Value(), true}}}},
      {"text", "Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x8E\x99"},
      {Bytes{1, 2}, ValueList{ValueList{ValueList{std::numeric_limits<std::int64_t>::min()}}}}});
  return {
      codec::encodeValue(Value()),
      codec::encodeValue(Value(-7)),
      codec::encodeValue(Value(0.1)),
      codec::encodeValue(Value(std::string(140, 'q'))),
      codec::encodeValue(Value(Bytes(130, 0xAB))),
      codec::encodeValue(nested),
      codec::encodeMethodCall(MethodCall{"pasteIntoCursor", Value(ValueMap{{"text", "hallo"}})}),
      codec::encodeMethodCall(MethodCall{"listen", nested}),
      codec::encodeSuccess(nested),
      codec::encodeSuccess(Value(ValueList{true, false})),
      codec::encodeError(ErrorReply{"BAD_ARGS", std::string("Missing 'text'"), nested}),
      codec::encodeError(ErrorReply{"NO_REPLY", std::nullopt, Value()}),
  };
}

Bytes mutate(const std::vector<Bytes> &corpus, SplitMix64 &random) {
  static const std::uint8_t interesting[] = {0x00, 0x01, 0x02, 0x07, 0x08, 0x09,
                                             0x7F, 0x80, 0xC0, 0xED, 0xF4, 0xFF};
  Bytes input = corpus[random.below(corpus.size())];
  const std::size_t rounds = 1 + random.below(4);
  for (std::size_t round = 0; round < rounds; ++round) {
    switch (random.below(6)) {
    case 0: // flip one bit
      if (!input.empty()) {
        input[random.below(input.size())] ^= static_cast<std::uint8_t>(1u << random.below(8));
      }
      break;
    case 1: // replace a byte with a value that means something to the codec
      if (!input.empty()) {
        input[random.below(input.size())] = interesting[random.below(sizeof interesting)];
      }
      break;
    case 2: // truncate
      input.resize(random.below(input.size() + 1));
      break;
    case 3: { // insert random bytes
      const std::size_t at = random.below(input.size() + 1);
      const std::size_t count = 1 + random.below(4);
      for (std::size_t i = 0; i < count; ++i) {
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(random.next()));
      }
      break;
    }
    case 4: { // duplicate a slice in place
      if (input.empty()) {
        break;
      }
      const std::size_t from = random.below(input.size());
      const std::size_t length = 1 + random.below(input.size() - from);
      const Bytes slice(input.begin() + static_cast<std::ptrdiff_t>(from),
                        input.begin() + static_cast<std::ptrdiff_t>(from + length));
      input.insert(input.begin() + static_cast<std::ptrdiff_t>(random.below(input.size() + 1)),
                   slice.begin(), slice.end());
      break;
    }
    case 5: { // splice the tail of another seed
      const Bytes &other = corpus[random.below(corpus.size())];
      input.resize(random.below(input.size() + 1));
      input.insert(input.end(),
                   other.begin() + static_cast<std::ptrdiff_t>(random.below(other.size())),
                   other.end());
      break;
    }
    }
  }
  return input;
}

TEST(CodecFuzz, MutatedInputsAreRefusedOrDecodeToThemselves) {
  const std::vector<Bytes> corpus = seedCorpus();
  SplitMix64 random(20240611);
  int accepted = 0;
  int rejected = 0;
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    const Bytes input = mutate(corpus, random);
    std::string failure;
    const engine_test::DecodeOutcome outcome = engine_test::checkDecoders(input, failure);
    accepted += outcome.accepted;
    rejected += outcome.rejected;
    if (!failure.empty() && ++failures <= 5) {
      ADD_FAILURE() << "input " << i << ": " << failure;
    }
  }
  EXPECT_EQ(failures, 0);
  // The run is only worth something if mutations reach both outcomes in numbers.
  EXPECT_GT(accepted, 500);
  EXPECT_GT(rejected, 20000);
}

TEST(CodecFuzz, SeedsDecodeToThemselves) {
  for (const Bytes &seed : seedCorpus()) {
    std::string failure;
    const engine_test::DecodeOutcome outcome = engine_test::checkDecoders(seed, failure);
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_GE(outcome.accepted, 1);
  }
}

} // namespace
