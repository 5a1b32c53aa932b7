#include "audio_file_encoder.h"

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
  return {"ipod", AV_CODEC_ID_AAC};
}

void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

} // namespace

int AudioFileEncoder::maxAacBitRate(int sampleRate, int channels) {
  return int(std::int64_t(6144) * channels * sampleRate / 1024);
}

AudioFileEncoder::AudioFileEncoder(const std::string &path, AudioEncoder encoder, int sampleRate,
                                   int channels, int bitRate)
    : path_(path), channels_(channels) {
  quietLibraries();
  if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 2) {
    throw AudioError("Unsupported recording format: " + std::to_string(sampleRate) + " Hz, " +
                     std::to_string(channels) + " channels");
  }
  const Format format = formatOf(encoder);
  int code = avformat_alloc_output_context2(&format_, nullptr, format.muxer, path.c_str());
  if (code < 0 || !format_) {
    fail("prepare the container", code);
  }
  const AVCodec *codec = avcodec_find_encoder(format.codec);
  if (!codec) {
    throw AudioError("No encoder for the recording format is available");
  }
  codec_ = avcodec_alloc_context3(codec);
  codec_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (format.codec == AV_CODEC_ID_FLAC) {
    codec_->sample_fmt = AV_SAMPLE_FMT_S16;
  }
  codec_->sample_rate = sampleRate;
  av_channel_layout_default(&codec_->ch_layout, channels);
  codec_->time_base = AVRational{1, sampleRate};
  if (format.codec == AV_CODEC_ID_AAC) {
    bitRate_ = std::min(bitRate, maxAacBitRate(sampleRate, channels));
    codec_->bit_rate = bitRate_;
    codec_->profile = FF_PROFILE_AAC_LOW;
  } else {
    bitRate_ = sampleRate * channels * 16;
  }
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if ((code = avcodec_open2(codec_, codec, nullptr)) < 0) {
    fail("open the encoder", code);
  }
  frameSize_ = codec_->frame_size > 0 ? codec_->frame_size : 1024;

  stream_ = avformat_new_stream(format_, nullptr);
  if (!stream_) {
    throw AudioError("Cannot prepare the recording file");
  }
  stream_->time_base = codec_->time_base;
  if ((code = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0) {
    fail("prepare the stream", code);
  }
  if ((code = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    throw AudioError("Cannot write the recording file " + path + ": " + avErrorText(code));
  }
  if ((code = avformat_write_header(format_, nullptr)) < 0) {
    fail("write the file header", code);
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  pending_.reserve(std::size_t(frameSize_ * channels_) * 2);
}

AudioFileEncoder::~AudioFileEncoder() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  if (format_) {
    if (format_->pb) {
      avio_closep(&format_->pb);
    }
    avformat_free_context(format_);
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
  if (finished_) {
    return;
  }
  samplesIn_ += std::int64_t(samples.size()) / channels_;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  const std::size_t frameSamples = std::size_t(frameSize_ * channels_);
  std::size_t used = 0;
  while (pending_.size() - used >= frameSamples) {
    encodeFrame(std::span(pending_).subspan(used, frameSamples));
    used += frameSamples;
  }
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
        out[i] = float(interleaved[std::size_t(i * channels_ + c)]) / 32768.0f;
      }
    }
  } else {
    std::memcpy(frame_->data[0], interleaved.data(), interleaved.size_bytes());
  }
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
    if (code == AVERROR(EAGAIN) || (flushing && code == AVERROR_EOF)) {
      return;
    }
    if (code < 0) {
      fail("encode", code);
    }
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    code = av_write_frame(format_, packet_);
    av_packet_unref(packet_);
    if (code < 0) {
      throw AudioError("Writing the recording failed: " + avErrorText(code));
    }
    checkIo("audio data");
  }
}

void AudioFileEncoder::finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  if (!pending_.empty()) {
    encodeFrame(pending_);
    pending_.clear();
  }
  int code = avcodec_send_frame(codec_, nullptr);
  if (code < 0) {
    fail("encode", code);
  }
  drain(true);
  if ((code = av_write_trailer(format_)) < 0) {
    throw AudioError("Writing the recording failed: " + avErrorText(code));
  }
  checkIo("index");
  avio_flush(format_->pb);
  checkIo("index");
  if ((code = avio_closep(&format_->pb)) < 0) {
    throw AudioError("Writing the recording failed: " + avErrorText(code));
  }
}

} // namespace platform::audio_detail
