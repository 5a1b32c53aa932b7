/*
 * Checks readRecordingDuration on M4A, WAVE and FLAC bytes built by the fixtures or by encodeWav.
 * One table holds well-formed files with their expected durations in microseconds. Another holds
 * empty, foreign and broken files, each with a fragment of the AudioError message it must raise. A
 * last loop cuts valid files at every shorter length. For M4A the expected durations follow the
 * edit list rescaled to the track timescale, or the movie header when the edits come to less than
 * a tick. For WAVE and FLAC they are frames over the sample rate, rounded to the nearest
 * microsecond.
 */
#include "../src/common/recording_duration.h"
#include "../src/common/wav_file.h"

#include "recording_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform::audio_detail {
namespace {

using namespace audio_test;

// Pushes sizes, durations and edit sums past what they can hold.
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

QByteArray audioTrack(int version, std::uint64_t timescale, std::uint64_t duration,
                      const QByteArray &trackEdits = {}) {
  return track("soun", timingBox("mdhd", version, timescale, duration), trackEdits);
}

// The 16 kHz mono file that the encoder writes for one second: a priming edit of 1024 samples.
QByteArray oneSecondM4a() {
  // The media header holds 17024 ticks at 16 kHz, which includes 1024 priming samples. The single
  // edit starts at media time 1024 and lasts 1000 movie ticks at 1000 per second, giving exactly 1
  // s.
  return m4a(timingBox("mvhd", 0, 1000, 1000) +
             audioTrack(0, 16000, 17024, edits(0, {{1000, 1024}})));
}

// A WAVE file of `frames` silent frames with one 16-bit field of its format replaced.
QByteArray wavWithFormatField(int offset, std::uint16_t value) {
  // 160 silent frames at 16 kHz mono. `value` is written little-endian, low byte first, at byte
  // `offset`.
  QByteArray wav = encodeWav({16000, 1, std::vector<std::int16_t>(160, 0)});
  wav[offset] = char(value & 0xff);
  wav[offset + 1] = char(value >> 8);
  return wav;
}

TEST(RecordingDuration, ReadsTheFiguresOfEachFormat) {
  struct Case {
    const char *what;
    QByteArray bytes;
    MediaDuration expected;
  };
  QByteArray wideMovieSize = m4a({});
  wideMovieSize.chop(8); // the empty movie box, replaced by one with a 64-bit size
  const QByteArray movie =
      timingBox("mvhd", 0, 1000, 1000) + audioTrack(0, 16000, 17024, edits(0, {{1000, 1024}}));
  // A 32-bit size of 1 means a 64-bit size follows the type. That size counts the 16-byte header
  // plus the body.
  wideMovieSize +=
      bigEndian(1, 4) + "moov" + bigEndian(std::uint64_t(16 + movie.size()), 8) + movie;
  QByteArray movieToTheEnd = m4a(movie);
  // The four bytes before "moov" are its 32-bit size. Zero means the box runs to the end of the
  // file.
  movieToTheEnd.replace(movieToTheEnd.indexOf("moov") - 4, 4, bigEndian(0, 4));
  // Traces: 27 ms at 44100 Hz is 1190.7 ticks, rounded to 1191, and 1191/44100 s is 27007 us. 7300
  // ms is 321930 ticks, so 7.3 s. The two edits of 10 and 20 ms sum to 30 ms. Edits of 0 ms fall
  // back to the movie header: 1 tick at 1000 per second. 1023 stereo WAVE frames at 44100 Hz are
  // 23197.3 us, rounded to 23197.
  const Case cases[] = {
      {"an edit list in the movie timescale, rescaled to the track's", oneSecondM4a(),
       MediaDuration(1'000'000)},
      {"an edit rounded to the nearest track tick (27 ms of 44.1 kHz: 1191 ticks)",
       m4a(timingBox("mvhd", 0, 1000, 28) + audioTrack(0, 44100, 2215, edits(0, {{27, 1024}}))),
       MediaDuration(27'007)},
      {"64-bit headers and edits",
       m4a(timingBox("mvhd", 1, 1000, 7301) +
           audioTrack(1, 44100, 322955, edits(1, {{7300, 1024}}))),
       MediaDuration(7'300'000)},
      {"two edits add up",
       m4a(timingBox("mvhd", 0, 1000, 30) +
           audioTrack(0, 44100, 3000, edits(0, {{10, 1024}, {20, 2048}}))),
       MediaDuration(30'000)},
      {"no edit list: the media header",
       m4a(timingBox("mvhd", 0, 1000, 1064) + audioTrack(0, 16000, 17024)),
       MediaDuration(1'064'000)},
      {"edits shorter than a tick: the movie header",
       m4a(timingBox("mvhd", 0, 1000, 1) + audioTrack(0, 22050, 1031, edits(0, {{0, 1024}}))),
       MediaDuration(1'000)},
      {"the audio track after a video track",
       m4a(timingBox("mvhd", 0, 1000, 1000) +
           track("vide", timingBox("mdhd", 0, 90000, 9'000'000)) +
           audioTrack(0, 16000, 17024, edits(0, {{1000, 1024}}))),
       MediaDuration(1'000'000)},
      {"a movie box with a 64-bit size", wideMovieSize, MediaDuration(1'000'000)},
      {"a last box of size zero, to the end of the file", movieToTheEnd, MediaDuration(1'000'000)},
      {"WAVE, 16 kHz mono", encodeWav({16000, 1, std::vector<std::int16_t>(24000, 0)}),
       MediaDuration(1'500'000)},
      {"WAVE, 44.1 kHz stereo, rounded to the nearest microsecond",
       encodeWav({44100, 2, std::vector<std::int16_t>(2 * 1023, 0)}), MediaDuration(23'197)},
      {"WAVE of one frame, 62.5 us rounded up", encodeWav({16000, 1, {7}}), MediaDuration(63)},
      {"WAVE without samples", encodeWav({16000, 1, {}}), MediaDuration(0)},
      {"FLAC", flac(44100, 1023), MediaDuration(23'197)},
      {"FLAC of one sample, 62.5 us rounded up", flac(16000, 1), MediaDuration(63)},
      {"FLAC of 48 kHz, 7.3 s", flac(48000, 350400), MediaDuration(7'300'000)},
      {"FLAC without samples", flac(16000, 0), MediaDuration(0)},
  };
  for (const auto &c : cases) {
    // A thrown AudioError is reported with the case's name and message, and the loop goes on to
    // the next case.
    try {
      EXPECT_EQ(readRecordingDuration(c.bytes).count(), c.expected.count()) << c.what;
    } catch (const AudioError &error) {
      ADD_FAILURE() << c.what << ": " << error.what();
    }
  }
}

TEST(RecordingDuration, RefusesEmptyForeignAndBrokenFilesWithAClearError) {
  struct Case {
    const char *what;
    QByteArray bytes;
    const char *error; // a part of the message
  };
  QByteArray nested = timingBox("mdhd", 0, 16000, 16000);
  // A thousand "moov" boxes wrapped around a media header, with no "mvhd" anywhere. The expected
  // refusal names the missing movie header.
  for (int depth = 0; depth < 1000; ++depth) {
    nested = box("moov", nested);
  }
  QByteArray longData = encodeWav({16000, 1, std::vector<std::int16_t>(160, 0)});
  longData.replace(40, 4, QByteArray("\x00\x02\x00\x00", 4)); // 512 bytes of data, 320 there
  QByteArray notFirstInfo = flac(16000, 16000);
  // Byte 4 is the first metadata block header: its top bit flags the last block and its low seven
  // bits give the type.
  notFirstInfo[4] = char(0x84); // a comment block where the stream info belongs
  QByteArray longBlock = flac(16000, 16000);
  // Bytes 5 to 7 hold the 24-bit block length. 0x7f in its high byte claims nearly 8 MB in a file
  // of a few dozen bytes.
  longBlock[5] = char(0x7f); // a stream info of 8 MB
  // Only the file type box remains, and cases append their own broken box to it.
  const QByteArray ftyp = m4a({}).chopped(8);
  // More traces: a size of 1 followed by just 2 of the 8 size bytes counts as cut short. The edit
  // list claims 0x20000000 entries but holds 12 bytes. Block size 3 cannot fit 16-bit mono, which
  // needs 2. Zeroing bytes 24 to 27 clears the whole 32-bit sample rate. The FLAC with its last
  // four bytes replaced by "ab" has no frame start after its metadata.
  const Case cases[] = {
      {"no bytes", QByteArray(), "The audio data is empty"},
      {"text", QByteArray("not audio"), "it is no M4A, WAVE or FLAC file"},
      {"a FLAC marker with one letter wrong", QByteArray("fLaX") + flac(16000, 1).mid(4),
       "it is no M4A, WAVE or FLAC file"},
      {"a box larger than the file", ftyp + bigEndian(4096, 4) + "moov" + QByteArray(64, '\0'),
       "the box \"moov\" runs past the end of the data"},
      {"a box smaller than its header", ftyp + bigEndian(4, 4) + "moov" + QByteArray(64, '\0'),
       "smaller than its header"},
      {"a 64-bit size past the end",
       ftyp + bigEndian(1, 4) + "moov" + bigEndian(kMax64, 8) + QByteArray(64, '\0'),
       "the box \"moov\" runs past the end of the data"},
      {"a 64-bit size smaller than its header",
       ftyp + bigEndian(1, 4) + "moov" + bigEndian(8, 8) + QByteArray(64, '\0'),
       "smaller than its header"},
      {"a 64-bit size cut short", ftyp + bigEndian(1, 4) + "moov" + bigEndian(0, 2), "cut short"},
      {"a box of size zero that covers the movie",
       ftyp + bigEndian(0, 4) + "mdat" + box("moov", timingBox("mvhd", 0, 1000, 1000)),
       "the M4A file has no movie box"},
      {"a file ending in part of a box header", ftyp + QByteArray(5, '\0'),
       "the box header is cut short"},
      {"movie boxes nested 1000 deep", m4a(nested), "the M4A file has no movie header"},
      {"a movie header of timescale zero",
       m4a(timingBox("mvhd", 0, 0, 1000) + audioTrack(0, 16000, 17024)), "timescale of zero"},
      {"a media header of timescale zero",
       m4a(timingBox("mvhd", 0, 1000, 1000) + audioTrack(0, 0, 17024)), "timescale of zero"},
      {"a media header of an unknown version",
       m4a(timingBox("mvhd", 0, 1000, 1000) + audioTrack(2, 16000, 17024)),
       "the box \"mdhd\" has the unknown version 2"},
      {"a media header cut short",
       m4a(timingBox("mvhd", 0, 1000, 1000) +
           track("soun", fullBox("mdhd", 1, QByteArray(12, '\0')))),
       "the box \"mdhd\" is cut short"},
      {"the largest 64-bit media duration",
       m4a(timingBox("mvhd", 0, 1000, 1000) + audioTrack(1, 1, kMax64)), "out of range"},
      {"an edit beyond any duration",
       m4a(timingBox("mvhd", 0, 1, 1) + audioTrack(1, 0xffffffff, 1, edits(1, {{kMax64, 0}}))),
       "out of range"},
      {"edits whose sum overflows",
       m4a(timingBox("mvhd", 0, 1, 1) +
           audioTrack(1, 1, 1, edits(1, {{kMax64 / 3, 0}, {kMax64 / 3, 0}}))),
       "out of range"},
      {"the largest movie duration behind an empty edit",
       m4a(timingBox("mvhd", 1, 1, kMax64) + audioTrack(0, 16000, 1, edits(0, {{0, 0}}))),
       "out of range"},
      {"an edit list that counts more edits than it holds",
       m4a(timingBox("mvhd", 0, 1000, 1000) +
           audioTrack(
               0, 16000, 17024,
               box("edts", fullBox("elst", 0, bigEndian(0x20000000, 4) + QByteArray(12, '\0'))))),
       "the edit list is cut short"},
      {"no audio track",
       m4a(timingBox("mvhd", 0, 1000, 1000) + track("vide", timingBox("mdhd", 0, 90000, 1))),
       "The data holds no audio"},
      {"an audio track without a media header",
       m4a(timingBox("mvhd", 0, 1000, 1000) + track("soun", {})), "no media header"},
      {"WAVE data longer than the file", longData, "the WAVE chunk \"data\" runs past the end"},
      {"WAVE of an odd block size", wavWithFormatField(32, 3), "the WAVE block size"},
      {"WAVE of floating-point samples", wavWithFormatField(20, 3), "holds no 16-bit PCM"},
      {"WAVE of 8-bit samples", wavWithFormatField(34, 8), "holds no 16-bit PCM"},
      {"WAVE without channels", wavWithFormatField(22, 0), "no channels"},
      {"WAVE of sample rate zero", wavWithFormatField(24, 0).replace(26, 2, QByteArray(2, '\0')),
       "no valid sample rate"},
      {"WAVE without a data chunk", encodeWav({16000, 1, {}}).left(36), "no data chunk"},
      {"FLAC without its stream info first", notFirstInfo, "does not start with its stream info"},
      {"FLAC of sample rate zero", flac(0, 16000), "sample rate of zero"},
      {"FLAC with a metadata block past the end", longBlock, "runs past the end"},
      {"FLAC without a frame after its metadata", flac(16000, 16000).chopped(4) + "ab",
       "does not start with a frame"},
  };
  for (const auto &c : cases) {
    try {
      const MediaDuration duration = readRecordingDuration(c.bytes);
      // A successful read is itself a failure, reported with the duration it gave.
      ADD_FAILURE() << c.what << ": read as " << duration.count() << " us";
    } catch (const AudioError &error) {
      // The message only has to contain the case's fragment.
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos)
          << c.what << ": " << error.what();
    }
  }
}

// A file cut anywhere before its end is refused, never read as a shorter or longer recording.
// FLAC states its length ahead of the audio: it is cut within its header.
TEST(RecordingDuration, RefusesEveryFileCutShort) {
  struct Case {
    const char *what;
    QByteArray bytes;
    // The first length from which a cut is not required to throw.
    qsizetype cutBefore;
  };
  const QByteArray wav = encodeWav({16000, 1, std::vector<std::int16_t>(64, 0)});
  const QByteArray flacFile = flac(16000, 16000);
  // The FLAC fixture ends with four frame bytes. Only the first two are checked, so the last two
  // may be cut without a refusal.
  const Case cases[] = {
      {"M4A", oneSecondM4a(), oneSecondM4a().size()},
      {"WAVE", wav, wav.size()},
      {"FLAC", flacFile, flacFile.size() - 2},
  };
  for (const auto &c : cases) {
    // Each whole file must read first, so the refusals below come only from cutting.
    ASSERT_NO_THROW(readRecordingDuration(c.bytes)) << c.what;
    // Every length from empty up to one byte short of `cutBefore` is tried.
    for (qsizetype size = 0; size < c.cutBefore; ++size) {
      EXPECT_THROW(readRecordingDuration(c.bytes.left(size)), AudioError)
          << c.what << " cut to " << size << " bytes";
    }
  }
}

} // namespace
} // namespace platform::audio_detail
