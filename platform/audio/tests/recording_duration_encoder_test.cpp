#include "../src/common/recording_duration.h"
#include "../src/encoder_process/encoder_protocol.h"
#include "../src/linux/audio_file_encoder.h"
#include "../src/linux/media_probe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace platform::audio_detail {
namespace {

struct Format {
  int sampleRate;
  int channels;
};

QByteArray encoded(const QTemporaryDir &folder, AudioEncoder encoder, Format format,
                   std::int64_t frames) {
  const std::string path = folder.filePath("recording").toStdString();
  {
    AudioFileEncoder writer(path, encoder, format.sampleRate, format.channels, 128000);
    std::vector<std::int16_t> samples(std::size_t(frames * format.channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = std::int16_t((i * 37) % 2000 - 1000);
    }
    writer.write(samples);
    writer.finish();
  }
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Durations already stored for recordings came from the media libraries: the file's own figures
// must be the same to the microsecond for every file that the encoder writes (M4A's edit list
// hides the encoder's priming samples and rounds to the movie's milliseconds).
TEST(RecordingDuration, EqualsWhatTheMediaLibrariesReadFromEveryEncodedFile) {
  QTemporaryDir folder;
  const Format formats[] = {{16000, 1}, {44100, 2}, {48000, 1}};
  const std::int64_t lengths[] = {1, 1023, 1024, 1025};
  for (const AudioEncoder encoder : {AudioEncoder::aacLc, AudioEncoder::wav, AudioEncoder::flac}) {
    for (const Format format : formats) {
      std::vector<std::int64_t> frames(std::begin(lengths), std::end(lengths));
      frames.push_back(format.sampleRate);           // 1 s
      frames.push_back(format.sampleRate * 73 / 10); // 7.3 s
      frames.push_back(format.sampleRate * 73 / 10 + 1);
      for (const std::int64_t count : frames) {
        SCOPED_TRACE(std::string(encoder_protocol::encoderName(encoder)) + ", " +
                     std::to_string(format.sampleRate) + " Hz, " + std::to_string(format.channels) +
                     " channels, " + std::to_string(count) + " frames");
        const QByteArray bytes = encoded(folder, encoder, format, count);
        const MediaInfo probed = probeMedia(bytes);
        ASSERT_TRUE(probed.duration);
        EXPECT_EQ(readRecordingDuration(bytes).count(), probed.duration->count());
      }
    }
  }
}

// Real files cut anywhere before their end (FLAC, which states its length ahead of the audio,
// anywhere within its metadata) are refused.
TEST(RecordingDuration, RefusesEveryEncodedFileCutShort) {
  QTemporaryDir folder;
  for (const AudioEncoder encoder : {AudioEncoder::aacLc, AudioEncoder::wav, AudioEncoder::flac}) {
    SCOPED_TRACE(encoder_protocol::encoderName(encoder));
    const QByteArray bytes = encoded(folder, encoder, {16000, 1}, 1024);
    ASSERT_GT(readRecordingDuration(bytes).count(), 0);
    // The first FLAC frame starts with its sync code, after metadata that holds none.
    const qsizetype cutBefore =
        encoder == AudioEncoder::flac ? bytes.indexOf("\xff\xf8", 42) + 2 : bytes.size();
    ASSERT_GT(cutBefore, 42);
    for (qsizetype size = 0; size < cutBefore; ++size) {
      EXPECT_THROW(readRecordingDuration(bytes.left(size)), AudioError)
          << "cut to " << size << " of " << bytes.size() << " bytes";
    }
  }
}

} // namespace
} // namespace platform::audio_detail
