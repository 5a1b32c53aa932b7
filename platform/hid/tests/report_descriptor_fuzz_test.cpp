// A bounded, deterministic mutation fuzz run of the report descriptor parser and the input
// report decoder. Descriptors are mutated from the test devices (bit flips, byte replacements,
// truncations, insertions, duplications and splices); each one must be refused with
// ReportDescriptorError or parse to fields that lie inside their reports, and random reports
// for an accepted descriptor must decode without reading past their bytes (AddressSanitizer
// watches the reads), unless the decoder refuses the descriptor as too costly.
#include "descriptor_files.h"
#include "input_report_decoder.h"
#include "report_descriptor.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::hid_descriptor;
using Bytes = std::vector<std::uint8_t>;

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
  return {hid_test::readHexFile("keyboard.hex"), hid_test::readHexFile("mouse.hex"),
          hid_test::readHexFile("headset.hex"), hid_test::readHexFile("dictation_microphone.hex")};
}

Bytes mutate(const std::vector<Bytes> &corpus, SplitMix64 &random) {
  // Prefixes that mean something to the parser: collections, report IDs, sizes, counts, push,
  // pop, usage ranges, long items.
  static const std::uint8_t interesting[] = {0x00, 0x01, 0x80, 0xA1, 0xC0, 0x85, 0x75, 0x95,
                                             0x96, 0xA4, 0xB4, 0x19, 0x29, 0xFE, 0xFF, 0x27};
  Bytes input = corpus[random.below(corpus.size())];
  const std::size_t rounds = 1 + random.below(4);
  for (std::size_t round = 0; round < rounds; ++round) {
    switch (random.below(6)) {
    case 0:
      if (!input.empty()) {
        input[random.below(input.size())] ^= static_cast<std::uint8_t>(1u << random.below(8));
      }
      break;
    case 1:
      if (!input.empty()) {
        input[random.below(input.size())] = interesting[random.below(sizeof interesting)];
      }
      break;
    case 2:
      input.resize(random.below(input.size() + 1));
      break;
    case 3: {
      const std::size_t at = random.below(input.size() + 1);
      const std::size_t count = 1 + random.below(4);
      for (std::size_t i = 0; i < count; ++i) {
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(random.next()));
      }
      break;
    }
    case 4: {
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
    case 5: {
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

// Empty when the parsed descriptor keeps its own promises, else what it broke.
std::string checkParsed(const ReportDescriptor &descriptor) {
  for (const ReportField &field : descriptor.fields) {
    const ReportLayout *layout = descriptor.report(field.kind, field.reportId);
    if (layout == nullptr) {
      return "a field without its report";
    }
    if (std::uint64_t{field.bitOffset} + std::uint64_t{field.reportSize} * field.reportCount >
        layout->bitLength) {
      return "a field past the end of its report";
    }
    if (field.reportSize > kMaxReportSizeBits || field.reportCount > kMaxReportCount) {
      return "a field beyond the limits";
    }
    if (descriptor.usesReportIds != (field.reportId != 0)) {
      return "a field whose report ID disagrees with the descriptor";
    }
  }
  for (const ReportLayout &layout : descriptor.reports) {
    if (layout.bitLength > kMaxReportBytes * 8) {
      return "a report beyond the limit";
    }
  }
  return {};
}

void decodeRandomReports(const ReportDescriptor &descriptor, SplitMix64 &random) {
  std::optional<InputReportDecoder> decoder;
  try {
    decoder.emplace(descriptor);
  } catch (const ReportDescriptorError &) {
    return; // more values to decode than a report may have
  }
  const std::size_t longest = descriptor.maxReportBytes(ReportKind::Input);
  for (int i = 0; i < 4; ++i) {
    Bytes report(random.below(longest + 3));
    for (std::uint8_t &byte : report) {
      byte = static_cast<std::uint8_t>(random.next());
    }
    // Give the report a described ID now and then, so that decoding runs, not only refusals.
    if (!report.empty() && descriptor.usesReportIds && !descriptor.reports.empty() &&
        random.below(2) == 0) {
      report[0] = descriptor.reports[random.below(descriptor.reports.size())].reportId;
    }
    std::vector<DecodedValue> values;
    decoder->decode(report, values);
  }
}

TEST(ReportDescriptorFuzz, MutatedDescriptorsAreRefusedOrConsistent) {
  const std::vector<Bytes> corpus = seedCorpus();
  SplitMix64 random(20261215);
  int accepted = 0;
  int rejected = 0;
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    const Bytes input = mutate(corpus, random);
    try {
      const ReportDescriptor descriptor = parseReportDescriptor(input);
      ++accepted;
      const std::string broken = checkParsed(descriptor);
      if (!broken.empty() && ++failures <= 5) {
        ADD_FAILURE() << "input " << i << ": " << broken;
      }
      decodeRandomReports(descriptor, random);
    } catch (const ReportDescriptorError &) {
      ++rejected;
    }
  }
  EXPECT_EQ(failures, 0);
  // The run is only worth something if mutations reach both outcomes in numbers.
  EXPECT_GT(accepted, 2000);
  EXPECT_GT(rejected, 2000);
}

} // namespace
