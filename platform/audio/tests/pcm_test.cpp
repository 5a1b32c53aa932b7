/*
 * Checks the 16-bit PCM helpers: rmsDbfs gives the RMS level in dBFS, with 32768 as full scale in
 * the expected values. LevelMeter cuts the samples it is fed into fixed windows and reports each
 * window's level with a running maximum. encodeWav and decodeWav round-trip PCM, and decodeWav
 * refuses patched or truncated headers. Each expected value is computed with the same formula as
 * the case it checks.
 */
#include "../src/common/level_meter.h"
#include "../src/common/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace platform::audio_detail {
namespace {

// Sine samples with a period of 16 samples and amplitude `peak`, rounded to the nearest integer.
// 1600 samples are exactly 100 periods, so the RMS is peak/√2 with no partial cycle.
std::vector<std::int16_t> sine(double peak, int count) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < count; ++i) {
    samples.push_back(std::int16_t(std::lround(peak * std::sin(2 * std::numbers::pi * i / 16.0))));
  }
  return samples;
}

TEST(RmsDbfs, MeasuresFullScaleHalfScaleAndSilence) {
  struct Case {
    const char *what;
    std::vector<std::int16_t> samples;
    double expected;
  };
  // Traces: 32767 reads about -0.0003 dBFS, 16384 reads -6.02, the half-scale sine reads -9.03,
  // and a single sample of 1 reads about -90.3. Empty input and all-zero input both give
  // kSilenceDbfs.
  const Case cases[] = {
      {"no samples", {}, Amplitude::kSilenceDbfs},
      {"silence", std::vector<std::int16_t>(800, 0), Amplitude::kSilenceDbfs},
      {"full-scale square", {32767, -32767, 32767, -32767}, 20 * std::log10(32767.0 / 32768.0)},
      {"half-scale square", {16384, -16384}, 20 * std::log10(0.5)},
      {"sine at half scale", sine(16384, 1600), 20 * std::log10(0.5 / std::numbers::sqrt2)},
      {"smallest sample", {1}, 20 * std::log10(1.0 / 32768.0)},
  };
  for (const auto &c : cases) {
    // A tolerance of 0.05 dB absorbs the rounding of the sine samples.
    EXPECT_NEAR(rmsDbfs(c.samples), c.expected, 0.05) << c.what;
  }
}

TEST(LevelMeter, GivesOneReadingPerIntervalOfSamplesWithTheRunningMaximum) {
  std::vector<Amplitude> readings;
  // The window is 4 samples.
  LevelMeter meter(4, [&](const Amplitude &a) { readings.push_back(a); });
  const std::int16_t loud[] = {16384, -16384, 16384};
  const std::int16_t rest[] = {-16384, 0, 0, 0, 0, 0};
  meter.feed(loud); // three samples: no reading yet
  EXPECT_TRUE(readings.empty());
  meter.feed(rest); // completes the first window (loud) and the second (silence); 2 left over
  ASSERT_EQ(readings.size(), 2u);
  // The first window is 16384, -16384, 16384, -16384: an RMS of half scale, so -6.02 dB.
  EXPECT_NEAR(readings[0].current, 20 * std::log10(0.5), 0.01);
  EXPECT_EQ(readings[1].current, Amplitude::kSilenceDbfs);
  // The second window is all zeros, yet its maximum keeps the first window's level.
  EXPECT_NEAR(readings[1].max, readings[0].current, 1e-9) << "the maximum stays";
}

TEST(WavFile, RoundTripsPcm) {
  PcmAudio audio{16000, 1, {0, 1, -1, 32767, -32768}};
  const auto decoded = decodeWav(encodeWav(audio));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->sampleRate, 16000);
  EXPECT_EQ(decoded->channels, 1);
  EXPECT_EQ(decoded->samples, audio.samples);
}

TEST(WavFile, RefusesMalformedFiles) {
  const QByteArray good = encodeWav(PcmAudio{16000, 1, {1, 2, 3, 4}});
  QByteArray oversizedData = good;
  // Byte 40 is the low byte of the little-endian data size in the 44-byte header. Setting it to
  // 255 claims far more than the 8 data bytes present.
  oversizedData[40] = char(0xff); // the data chunk claims more bytes than there are
  QByteArray notPcm = good;
  // Byte 20 holds the format code, 22 the channel count and 34 the bits per sample.
  notPcm[20] = 3; // IEEE float
  QByteArray eightBit = good;
  eightBit[34] = 8;
  QByteArray noChannels = good;
  noChannels[22] = 0;
  const struct {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"too short", good.left(11)},
      {"not RIFF", QByteArray("RIFX") + good.mid(4)},
      {"cut in the data", good.left(good.size() - 1)},
      {"oversized data chunk", oversizedData},
      {"not PCM", notPcm},
      {"8-bit", eightBit},
      {"no channels", noChannels},
      {"no data chunk", good.left(36)},
  };
  // "too short" leaves 11 bytes, less than the RIFF header. "no data chunk" keeps 36 bytes: the
  // RIFF header and the format chunk.
  for (const auto &c : cases) {
    EXPECT_FALSE(decodeWav(c.bytes)) << c.what;
  }
}

} // namespace
} // namespace platform::audio_detail
