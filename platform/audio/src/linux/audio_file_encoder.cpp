/*
 * Encodes interleaved 16-bit samples into a file through libavcodec and libavformat, with
 * libavformat's writes and seeks sent to the RecordingFile through a custom I/O context. The
 * constructor sets up the codec, stream and I/O and writes the header. write() gathers samples in
 * pending_ until whole encoder frames are there; encodeFrame() converts each frame to the codec's
 * sample format, and drain() passes the resulting packets to the muxer. Before each packet, disk
 * room for it and for the trailer is reserved. The first refusal is kept in spaceError_ and stops
 * all further audio, yet finish() can still write the trailer into the room already reserved.
 */
#include "audio_file_encoder.h"

#include "../common/recording_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform::audio_detail {

namespace {

std::string avErrorText(int code) {
  // AVERROR wraps an errno value as its negative. An unwrapped value between 1 and 4095 is treated
  // as errno, so strerror gives the system's wording; any other code goes to av_strerror.
  if (code < 0 && AVUNERROR(code) > 0 && AVUNERROR(code) < 4096) {
    return std::strerror(AVUNERROR(code)); // "No space left on device", "Permission denied"
  }
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct Format {
  const char *muxer;
  AVCodecID codec;
};

Format formatOf(AudioEncoder encoder) {
  switch (encoder) {
  case AudioEncoder::aacLc:
    return {"ipod", AV_CODEC_ID_AAC}; // MP4 with the M4A brand
  case AudioEncoder::wav:
    return {"wav", AV_CODEC_ID_PCM_S16LE};
  case AudioEncoder::flac:
    return {"flac", AV_CODEC_ID_FLAC};
  }
  // Reached only for a value outside the listed cases; it falls back to AAC in M4A.
  return {"ipod", AV_CODEC_ID_AAC};
}

void quietLibraries() {
  static std::once_flag once;
  // call_once sets the process-wide log level a single time, even when encoders are created from
  // several threads.
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// libavformat gathers writes in this buffer before calling writeToFile.
constexpr int kIoBufferSize = 32 * 1024;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t *;
#else
using WrittenBytes = std::uint8_t *;
#endif

// libavformat writes and seeks through these, on the encoder's RecordingFile.
int writeToFile(void *opaque, WrittenBytes data, int size) {
  // A failed write returns the current errno as a libav code; libavformat stores it in the
  // context's error field, where checkIo finds it.
  if (!static_cast<RecordingFile *>(opaque)->write(data, std::size_t(size))) {
    return AVERROR(errno);
  }
  return size;
}

std::int64_t seekInFile(void *opaque, std::int64_t offset, int whence) {
  auto *file = static_cast<RecordingFile *>(opaque);
  // With AVSEEK_SIZE the caller wants the file's size, not a move.
  if (whence & AVSEEK_SIZE) {
    const std::int64_t size = file->size();
    return size < 0 ? AVERROR(errno) : size;
  }
  // AVSEEK_FORCE is only a hint bit, so it is masked off to leave a plain whence.
  const std::int64_t at = file->seek(offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

std::string spaceFailure(int error) {
  return "Writing the recording failed: " + std::string(std::strerror(error));
}

} // namespace

// Example: after 100 packets the room is kIndexRoom plus 3200 bytes.
std::int64_t AudioFileEncoder::trailerReserve(std::int64_t packets) {
  // The MP4 index takes at most a few bytes per packet (size, chunk offset, chunk map) and a few
  // kilobytes of boxes.
  return RecordingFile::kIndexRoom + 32 * packets;
}

int AudioFileEncoder::maxAacBitRate(int sampleRate, int channels) {
  // The product is taken in 64 bits before dividing. At 48000 Hz stereo, 6144 × 2 × 48000 / 1024
  // gives 576000 bits per second.
  return int(std::int64_t(6144) * channels * sampleRate / 1024);
}

AudioFileEncoder::AudioFileEncoder(const std::string &path, AudioEncoder encoder, int sampleRate,
                                   int channels, int bitRate)
    : AudioFileEncoder(std::make_unique<RecordingFile>(path), encoder, sampleRate, channels,
                       bitRate) {}

AudioFileEncoder::AudioFileEncoder(std::unique_ptr<RecordingFile> file, AudioEncoder encoder,
                                   int sampleRate, int channels, int bitRate)
    : path_(file->path()), file_(std::move(file)), channels_(channels) {
  // A constructor that throws runs no destructor: what open() allocated is freed here.
  try {
    open(encoder, sampleRate, bitRate);
  } catch (...) {
    release();
    throw;
  }
}

void AudioFileEncoder::open(AudioEncoder encoder, int sampleRate, int bitRate) {
  const int channels = channels_;
  quietLibraries();
  const std::string &path = path_;
  // Rejects an unsupported sample rate or channel count before anything is allocated.
  checkRecordingFormat(sampleRate, channels);
  const Format format = formatOf(encoder);
  // The muxer is chosen by name, so the path's extension does not pick the container.
  int code = avformat_alloc_output_context2(&format_, nullptr, format.muxer, path.c_str());
  if (code < 0 || !format_) {
    fail("prepare the container", code);
  }
  const AVCodec *codec = avcodec_find_encoder(format.codec);
  if (!codec) {
    throw AudioError("No encoder for the recording format is available");
  }
  codec_ = avcodec_alloc_context3(codec);
  // encodeFrame() converts to planar float and copies every other format as packed 16-bit, so FLAC
  // is pinned to S16 whatever it lists first.
  codec_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (format.codec == AV_CODEC_ID_FLAC) {
    codec_->sample_fmt = AV_SAMPLE_FMT_S16;
  }
  codec_->sample_rate = sampleRate;
  av_channel_layout_default(&codec_->ch_layout, channels);
  codec_->time_base = AVRational{1, sampleRate};
  if (format.codec == AV_CODEC_ID_AAC) {
    // A request above the cap is lowered: at 48000 Hz stereo, 640000 becomes 576000.
    bitRate_ = std::min(bitRate, maxAacBitRate(sampleRate, channels));
    codec_->bit_rate = bitRate_;
    codec_->profile = FF_PROFILE_AAC_LOW;
  } else {
    // Uncompressed rate: 48000 Hz stereo gives 48000 × 2 × 16 = 1536000.
    bitRate_ = sampleRate * channels * 16;
  }
  // Such containers need the codec's setup data in the header, not in each packet.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if ((code = avcodec_open2(codec_, codec, nullptr)) < 0) {
    fail("open the encoder", code);
  }
  // A codec without a fixed frame size reports 0; 1024 samples then serve as the chunk size.
  frameSize_ = codec_->frame_size > 0 ? codec_->frame_size : 1024;

  stream_ = avformat_new_stream(format_, nullptr);
  if (!stream_) {
    throw AudioError("Cannot prepare the recording file");
  }
  stream_->time_base = codec_->time_base;
  if ((code = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0) {
    fail("prepare the stream", code);
  }
  // The buffer belongs to io_ from here on and is freed through io_->buffer in release().
  auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
  io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, file_.get(), nullptr, &writeToFile,
                                    &seekInFile)
               : nullptr;
  if (!io_) {
    av_free(buffer);
    throw AudioError("Cannot prepare the recording file");
  }
  format_->pb = io_;
  // This marks pb as the caller's, so avformat_free_context neither closes nor frees it.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  if ((code = avformat_write_header(format_, nullptr)) < 0) {
    fail("write the file header", code);
  }
  // Reserves the header written so far plus the trailer's room for zero packets; a nonzero result
  // is an errno value.
  if (const int refused = file_->reserve(avio_tell(io_) + trailerReserve(0))) {
    throw AudioError("Cannot write the recording file " + path + ": " + std::strerror(refused));
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  // Room for a leftover partial frame plus one whole frame before the vector must grow.
  pending_.reserve(std::size_t(frameSize_ * channels_) * 2);
}

AudioFileEncoder::~AudioFileEncoder() {
  release();
}

void AudioFileEncoder::release() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  if (format_) {
    avformat_free_context(format_); // leaves the custom I/O context alone
    format_ = nullptr;
  }
  if (io_) {
    // The buffer is freed first, because avio_context_free leaves it alone.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

void AudioFileEncoder::fail(const char *step, int code) {
  throw AudioError(std::string("Cannot ") + step + " of " + path_ + ": " + avErrorText(code));
}

void AudioFileEncoder::checkIo(const char *step) {
  if (format_->pb && format_->pb->error < 0) {
    throw AudioError(std::string("Writing the recording failed (") + step +
                     "): " + avErrorText(format_->pb->error));
  }
}

void AudioFileEncoder::write(std::span<const std::int16_t> samples) {
  // After finish(), further samples are silently dropped.
  if (finished_) {
    return;
  }
  if (spaceError_ != 0) {
    throw AudioError(spaceFailure(spaceError_));
  }
  // Counts samples per channel: 2048 interleaved stereo samples add 1024.
  samplesIn_ += std::int64_t(samples.size()) / channels_;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  const std::size_t frameSamples = std::size_t(frameSize_ * channels_);
  std::size_t used = 0;
  // With 1024-sample stereo frames and 5000 samples pending, two frames of 2048 are encoded and
  // 904 samples wait for the next call.
  while (pending_.size() - used >= frameSamples) {
    encodeFrame(std::span(pending_).subspan(used, frameSamples));
    used += frameSamples;
  }
  // Consumed samples are erased in one step after the loop, not once per frame.
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
}

void AudioFileEncoder::encodeFrame(std::span<const std::int16_t> interleaved) {
  const int count = int(interleaved.size()) / channels_;
  av_frame_unref(frame_);
  frame_->nb_samples = count;
  frame_->format = codec_->sample_fmt;
  frame_->sample_rate = codec_->sample_rate;
  av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
  int code = av_frame_get_buffer(frame_, 0);
  if (code < 0) {
    fail("encode", code);
  }
  if (codec_->sample_fmt == AV_SAMPLE_FMT_FLTP) {
    for (int c = 0; c < channels_; ++c) {
      auto *out = reinterpret_cast<float *>(frame_->data[c]);
      for (int i = 0; i < count; ++i) {
        // Scales to the range from -1 up to below 1: -32768 becomes -1.0 and 32767 about 0.99997.
        out[i] = float(interleaved[std::size_t(i * channels_ + c)]) / 32768.0f;
      }
    }
  } else {
    std::memcpy(frame_->data[0], interleaved.data(), interleaved.size_bytes());
  }
  // Timestamps count samples, matching the 1/sampleRate time base.
  frame_->pts = nextPts_;
  nextPts_ += count;
  if ((code = avcodec_send_frame(codec_, frame_)) < 0) {
    fail("encode", code);
  }
  drain(false);
}

void AudioFileEncoder::drain(bool flushing) {
  for (;;) {
    int code = avcodec_receive_packet(codec_, packet_);
    // EAGAIN means the encoder needs more input; EOF ends the loop only while flushing and is an
    // error otherwise.
    if (code == AVERROR(EAGAIN) || (flushing && code == AVERROR_EOF)) {
      return;
    }
    if (code < 0) {
      fail("encode", code);
    }
    // The muxer may change the stream's time base while writing the header, so timestamps are
    // converted.
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    if (spaceError_ == 0) {
      // Reserves up to the current position plus this packet plus the trailer with this packet
      // counted. Once it fails, it is not tried again.
      spaceError_ = file_->reserve(avio_tell(io_) + packet_->size + trailerReserve(packets_ + 1));
    }
    if (spaceError_ != 0) {
      // The disk has no room for this packet and the index after it: the file ends before it.
      av_packet_unref(packet_);
      // While finishing, dropped packets are skipped so the trailer can still be written; during
      // write() the failure is thrown.
      if (flushing || finishing_) {
        continue;
      }
      throw AudioError(spaceFailure(spaceError_));
    }
    code = av_write_frame(format_, packet_);
    av_packet_unref(packet_);
    ++packets_;
    if (code < 0) {
      throw AudioError("Writing the recording failed: " + avErrorText(code));
    }
    // av_write_frame can succeed while the buffered I/O underneath has already failed.
    checkIo("audio data");
  }
}

void AudioFileEncoder::finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  // With finishing_ set, a space failure while encoding the last partial frame drops the packet
  // instead of throwing.
  finishing_ = true;
  int code = 0;
  // After a space failure nothing more is encoded, and only the trailer follows.
  if (spaceError_ == 0) {
    if (!pending_.empty()) {
      encodeFrame(pending_);
      pending_.clear();
    }
    // A null frame tells the encoder to flush its delayed packets.
    if ((code = avcodec_send_frame(codec_, nullptr)) < 0) {
      fail("encode", code);
    }
    drain(true);
  }
  // The trailer goes into the room reserved ahead of the audio.
  if ((code = av_write_trailer(format_)) < 0) {
    throw AudioError("Writing the recording failed: " + avErrorText(code));
  }
  checkIo("index");
  // Errors from the final flush show only afterwards, hence the second check.
  avio_flush(io_);
  checkIo("index");
  file_->close();
}

} // namespace platform::audio_detail
