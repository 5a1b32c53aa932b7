/*
 * Tests the audio file encoder by feeding it 16 kHz samples and reading back what it wrote. Each
 * test writes under its own temporary folder, a small tmpfs or /dev/full. `probeMedia` then reads
 * the file's codec, profile, rate, channels and duration, and `audio_test::decodeToPcm` decodes it
 * to check the audio itself. The tests also cover the AAC bit-rate cap, the constructor's refusals
 * and the error text for a missing folder or a full disk, including the file left behind when the
 * disk fills.
 */
#include "../src/linux/audio_file_encoder.h"
#include "../src/linux/media_probe.h"

#include "audio_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/statvfs.h>

#include <cmath>
#include <numbers>

namespace platform::audio_detail {
namespace {

using namespace std::chrono_literals;

// Builds `count` samples of a sine at `hz`, with the sample rate fixed at 16000, so 48000 samples
// last 3 s.
std::vector<std::int16_t> sine(int count, double peak = 8000, double hz = 440) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[std::size_t(i)] =
        std::int16_t(std::lround(peak * std::sin(2 * std::numbers::pi * hz * i / 16000.0)));
  }
  return samples;
}

QByteArray readAll(const std::string &path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

TEST(AudioFileEncoder, WritesEachFormatWithItsDuration) {
  QTemporaryDir folder;
  struct Case {
    AudioEncoder encoder;
    const char *file;
    const char *codec;
    const char *profile;
    MediaDuration tolerance;
  };
  const Case cases[] = {
      {AudioEncoder::aacLc, "take.m4a", "aac", "LC", 30ms},
      {AudioEncoder::wav, "take.wav", "pcm_s16le", "", 1ms},
      {AudioEncoder::flac, "take.flac", "flac", "", 1ms},
  };
  for (const auto &c : cases) {
    const std::string path = folder.filePath(c.file).toStdString();
    AudioFileEncoder encoder(path, c.encoder, 16000, 1, 128000);
    // Sends 48000 samples in 320-sample pieces, which is 150 writes of 20 ms each at 16 kHz.
    const auto samples = sine(48000);
    // In pieces of a capture fragment (20 ms), as the recorder feeds it.
    for (std::size_t at = 0; at < samples.size(); at += 320) {
      encoder.write(
          std::span(samples).subspan(at, std::min<std::size_t>(320, samples.size() - at)));
    }
    encoder.finish();
    EXPECT_EQ(encoder.samplesWritten(), 48000) << c.file;
    const MediaInfo info = probeMedia(readAll(path));
    EXPECT_EQ(info.codec, c.codec) << c.file;
    EXPECT_EQ(info.profile, c.profile) << c.file;
    EXPECT_EQ(info.sampleRate, 16000) << c.file;
    EXPECT_EQ(info.channels, 1) << c.file;
    ASSERT_TRUE(info.duration) << c.file;
    // AAC gets 30 ms of slack on the 3 s, while WAV and FLAC must match within 1 ms.
    EXPECT_LE(std::chrono::abs(*info.duration - 3s), c.tolerance) << c.file;
    const auto decoded = audio_test::decodeToPcm(path);
    // The sine peaks at 8000, which is 20·log10(8000/32768) ≈ −12.25 dBFS, and the decoded file
    // must come within 1 dB of that.
    EXPECT_NEAR(audio_test::peakDbfs(decoded), 20 * std::log10(8000 / 32768.0), 1.0) << c.file;
  }
}

TEST(AudioFileEncoder, AacBitRateIsLimitedToWhatTheFormatAllows) {
  QTemporaryDir folder;
  // For 16 kHz mono the cap is 96000 bit/s, so a request for 128000 is lowered and a request for
  // 64000 is kept.
  EXPECT_EQ(AudioFileEncoder::maxAacBitRate(16000, 1), 96000);
  AudioFileEncoder limited(folder.filePath("a.m4a").toStdString(), AudioEncoder::aacLc, 16000, 1,
                           128000);
  EXPECT_EQ(limited.bitRate(), 96000);
  AudioFileEncoder asked(folder.filePath("b.m4a").toStdString(), AudioEncoder::aacLc, 16000, 1,
                         64000);
  EXPECT_EQ(asked.bitRate(), 64000);
}

TEST(AudioFileEncoder, FileSystemFailuresAreClearErrors) {
  QTemporaryDir folder;
  const std::string missing = folder.filePath("missing/take.m4a").toStdString();
  try {
    AudioFileEncoder encoder(missing, AudioEncoder::aacLc, 16000, 1, 128000);
    ADD_FAILURE() << "a file in a missing folder was opened";
  } catch (const AudioError &error) {
    // Opening fails in the constructor, before any sample is written, and the message carries the
    // path and the system's reason.
    EXPECT_EQ(std::string(error.what()),
              "Cannot write the recording file " + missing + ": No such file or directory");
  }

  // A full disk: /dev/full refuses every write with ENOSPC.
  std::string message = "no error";
  try {
    AudioFileEncoder encoder("/dev/full", AudioEncoder::aacLc, 16000, 1, 128000);
    // Five seconds, 80000 samples, in a single write, so the writes to /dev/full fail inside
    // `write` or `finish`.
    const auto samples = sine(16000 * 5);
    encoder.write(samples);
    encoder.finish();
  } catch (const AudioError &error) {
    message = error.what();
  }
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
}

TEST(AudioFileEncoder, AFullDiskEndsTheFileWhereItStillPlays) {
  // A 64 KiB tmpfs, which fills after a few seconds of AAC at the capped bit rate.
  constexpr std::size_t kDisk = 64 * 1024;
  audio_test::SmallFileSystem disk(kDisk);
  if (!disk.mounted()) {
    if (testing_support::underCi()) {
      FAIL() << "CI=true but no small file system: " << disk.error();
    }
    GTEST_SKIP() << disk.error();
  }
  const std::string path = disk.path("take.m4a");
  AudioFileEncoder encoder(path, AudioEncoder::aacLc, 16000, 1, 128000);
  // Noise, which the encoder cannot compress below its bit rate, in capture fragments.
  std::vector<std::int16_t> noise(320);
  std::uint32_t seed = 1;
  std::string message = "no error";
  std::int64_t fed = 0;
  while (fed < 16000 * 60) {
    for (auto &sample : noise) {
      // Advances the seed, and the next line takes bits 16 to 31 as the sample, so every run feeds
      // the same noise.
      seed = seed * 1664525u + 1013904223u;
      sample = std::int16_t(seed >> 16);
    }
    try {
      encoder.write(noise);
    } catch (const AudioError &error) {
      message = error.what();
      break;
    }
    // Counts only the pieces `write` accepted, so `fed` is the audio handed over before the
    // failure.
    fed += std::int64_t(noise.size());
  }
  EXPECT_EQ(message, "Writing the recording failed: No space left on device");
  EXPECT_THROW(encoder.write(noise), AudioError) << "nothing more goes in";
  encoder.finish(); // the reserve takes the index
  const MediaInfo info = probeMedia(readAll(path));
  ASSERT_TRUE(info.duration);
  // Converts the samples to microseconds at 16 kHz, for example 48000 samples give 3 s.
  const auto fedTime = std::chrono::microseconds(fed * 1000000 / 16000);
  EXPECT_GE(*info.duration, 2s) << "most of the disk holds audio";
  EXPECT_LE(*info.duration, fedTime);
  EXPECT_GE(*info.duration, fedTime - 500ms) << "the file ends where the disk did";
  EXPECT_GE(audio_test::decodeToPcm(path).size(), std::size_t(16000 * 2));
  // The space reserved past the end of the file is free again.
  struct statvfs space {};
  ASSERT_EQ(::statvfs(disk.path("").c_str(), &space), 0);
  // At least 8 KiB must be available to unprivileged users after `finish`.
  EXPECT_GE(std::uint64_t(space.f_bavail) * space.f_frsize, 8u * 1024);
}

TEST(AudioFileEncoder, RefusesFormatsItCannotRecord) {
  QTemporaryDir folder;
  const std::string path = folder.filePath("x.m4a").toStdString();
  EXPECT_THROW(AudioFileEncoder(path, AudioEncoder::aacLc, 16000, 0, 128000), AudioError);
  // Zero channels and a 1000 Hz rate are both refused in the constructor.
  EXPECT_THROW(AudioFileEncoder(path, AudioEncoder::aacLc, 1000, 1, 128000), AudioError);
}

TEST(MediaProbe, RefusesDataThatIsNoAudioFile) {
  EXPECT_THROW(probeMedia(QByteArray()), AudioError);
  EXPECT_THROW(probeMedia(QByteArray(4096, 'x')), AudioError);
  EXPECT_THROW(probeMedia(QByteArray("RIFF\xff\xff\xff\x7fWAVEfmt ", 16)), AudioError);
}

} // namespace
} // namespace platform::audio_detail
