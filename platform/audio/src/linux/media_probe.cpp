/*
 * Reads an audio file's metadata from memory with libavformat, without decoding or touching disk.
 * A Reader cursor over the QByteArray backs readPacket and seekTo, which serve as the
 * AVIOContext's read and seek callbacks. probeMedia opens the container, reads stream info, picks
 * the best audio stream and copies its codec, profile, sample rate, channel count and duration
 * into a MediaInfo. The IO buffer, IO context and format context are released before each return
 * or throw after they exist.
 */
#include "media_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

namespace platform::audio_detail {

namespace {

// Points at the caller's array without owning it; the array must outlive the IO context.
struct Reader {
  const QByteArray *bytes;
  std::int64_t at = 0;
};

int readPacket(void *opaque, std::uint8_t *buffer, int size) {
  auto *reader = static_cast<Reader *>(opaque);
  // Example: 40000 bytes with at = 32768 gives left 7232, so a 16384-byte request copies 7232; the
  // next call finds left 0 and reports EOF.
  const std::int64_t left = reader->bytes->size() - reader->at;
  if (left <= 0) {
    return AVERROR_EOF;
  }
  const int count = int(std::min<std::int64_t>(left, size));
  std::memcpy(buffer, reader->bytes->constData() + reader->at, std::size_t(count));
  reader->at += count;
  return count;
}

std::int64_t seekTo(void *opaque, std::int64_t offset, int whence) {
  auto *reader = static_cast<Reader *>(opaque);
  const std::int64_t size = reader->bytes->size();
  std::int64_t target = 0;
  // AVSEEK_FORCE is only a hint bit, so it is masked off before choosing the case.
  switch (whence & ~AVSEEK_FORCE) {
  // A size query reports the total length and leaves the cursor where it was.
  case AVSEEK_SIZE:
    return size;
  case SEEK_SET:
    target = offset;
    break;
  case SEEK_CUR:
    target = reader->at + offset;
    break;
  case SEEK_END:
    target = size + offset;
    break;
  default:
    return AVERROR(EINVAL);
  }
  // Seeking exactly to the end is allowed; anywhere past it or before the start is rejected.
  if (target < 0 || target > size) {
    return AVERROR(EINVAL);
  }
  reader->at = target;
  return target;
}

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

} // namespace

MediaInfo probeMedia(const QByteArray &bytes) {
  if (bytes.isEmpty()) {
    throw AudioError("The audio data is empty");
  }
  // The log level is global to libav, so this quiets it for the whole process.
  av_log_set_level(AV_LOG_ERROR);
  Reader reader{&bytes};
  constexpr int kBufferSize = 16 * 1024;
  auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
  // Write flag 0 makes the context read-only, so no write callback is given.
  AVIOContext *io =
      avio_alloc_context(buffer, kBufferSize, 0, &reader, &readPacket, nullptr, &seekTo);
  if (!io) {
    av_free(buffer);
    throw AudioError("Cannot read the audio data");
  }
  AVFormatContext *format = avformat_alloc_context();
  format->pb = io;
  // Custom IO tells libavformat that pb belongs to the caller, so avformat_close_input leaves it
  // and release frees it separately.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  auto release = [&] {
    avformat_close_input(&format);
    // The buffer is freed through io->buffer rather than the original pointer, because libavformat
    // may replace it while reading.
    av_freep(&io->buffer);
    avio_context_free(&io);
  };
  // On failure avformat_open_input frees the format context itself, so only the IO parts are
  // released in this branch.
  int code = avformat_open_input(&format, nullptr, nullptr, nullptr);
  if (code < 0) {
    av_freep(&io->buffer);
    avio_context_free(&io);
    throw AudioError("The audio data cannot be read: " + errorText(code));
  }
  if ((code = avformat_find_stream_info(format, nullptr)) < 0) {
    release();
    throw AudioError("The audio data cannot be read: " + errorText(code));
  }
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    release();
    throw AudioError("The data holds no audio");
  }
  const AVStream *stream = format->streams[index];
  MediaInfo info;
  info.codec = avcodec_get_name(stream->codecpar->codec_id);
  if (const char *profile =
          avcodec_profile_name(stream->codecpar->codec_id, stream->codecpar->profile)) {
    info.profile = profile;
  }
  info.sampleRate = stream->codecpar->sample_rate;
  info.channels = stream->codecpar->ch_layout.nb_channels;
  // The stream duration is preferred; e.g. 48000 ticks at a 1/48000 time base rescale to 1000000
  // µs, one second. Otherwise the container's AV_TIME_BASE duration is used; if neither is
  // positive, duration stays empty.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    info.duration = MediaDuration(av_rescale_q(stream->duration, stream->time_base, {1, 1000000}));
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    info.duration = MediaDuration(av_rescale_q(format->duration, {1, AV_TIME_BASE}, {1, 1000000}));
  }
  release();
  return info;
}

} // namespace platform::audio_detail
