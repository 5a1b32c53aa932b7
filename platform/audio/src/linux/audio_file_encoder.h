#pragma once

#include "platform/audio/audio_types.h"

#include "recording_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace platform::audio_detail {

// Encodes 16-bit PCM into a file with libavcodec and libavformat: AAC-LC in an M4A container,
// 16-bit PCM WAVE, or FLAC. The container follows the encoder, not the file name. Writes as it
// goes, so finishing only flushes the last frames and writes the index. Disk space for the index
// is reserved ahead of the audio (RecordingFile): when the disk cannot take the next packet,
// write() fails and finish() still writes a playable file of what was written before. Used from
// one thread at a time; every failure is an AudioError. Not copyable.
class AudioFileEncoder {
public:
  // Opens the encoder and the file (created or replaced) and writes the header.
  AudioFileEncoder(const std::string &path, AudioEncoder encoder, int sampleRate, int channels,
                   int bitRate);
  // The same into a file already opened.
  AudioFileEncoder(std::unique_ptr<RecordingFile> file, AudioEncoder encoder, int sampleRate,
                   int channels, int bitRate);
  // Closes the file; without finish() its index is missing.
  ~AudioFileEncoder();
  AudioFileEncoder(const AudioFileEncoder &) = delete;
  AudioFileEncoder &operator=(const AudioFileEncoder &) = delete;

  // Encodes interleaved samples. Fails with "Writing the recording failed: No space left on
  // device" when the disk has no room for more; nothing more is written then, and finish() still
  // gives a playable file.
  void write(std::span<const std::int16_t> samples);
  // Encodes what is buffered (as far as the disk takes it), drains the encoder, writes the
  // trailer and closes the file.
  void finish();

  // The bit rate the encoder runs at: the requested one, limited to what AAC allows at the
  // sample rate and channel count (6144 bits per channel per 1024-sample frame).
  int bitRate() const { return bitRate_; }
  std::int64_t samplesWritten() const { return samplesIn_; }
  // Interleaved samples of one encoder frame: what write() needs to encode anything.
  std::size_t frameSamples() const { return std::size_t(frameSize_) * std::size_t(channels_); }

  // The highest AAC bit rate for a sample rate and channel count.
  static int maxAacBitRate(int sampleRate, int channels);

private:
  void open(AudioEncoder encoder, int sampleRate, int bitRate);
  // Frees the libav contexts and the I/O buffer; each pointer is left null.
  void release();
  void encodeFrame(std::span<const std::int16_t> interleaved);
  void drain(bool flushing);
  void checkIo(const char *step);
  [[noreturn]] void fail(const char *step, int code);
  // Room past the audio for the trailer once `packets` have been written.
  static std::int64_t trailerReserve(std::int64_t packets);

  std::string path_;
  std::unique_ptr<RecordingFile> file_;
  AVIOContext *io_ = nullptr;
  int channels_;
  int bitRate_ = 0;
  int frameSize_ = 1024;
  AVFormatContext *format_ = nullptr;
  AVCodecContext *codec_ = nullptr;
  AVStream *stream_ = nullptr;
  AVFrame *frame_ = nullptr;
  AVPacket *packet_ = nullptr;
  std::vector<std::int16_t> pending_;
  std::int64_t nextPts_ = 0;
  std::int64_t samplesIn_ = 0;
  std::int64_t packets_ = 0;
  // The disk refused the space for the next packet: nothing more is encoded.
  int spaceError_ = 0;
  bool finishing_ = false;
  bool finished_ = false;
};

} // namespace platform::audio_detail
