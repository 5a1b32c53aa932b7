// The reference of the encoder's process benchmarks: FFmpeg alone, encoding 16-bit mono PCM at
// 16 kHz from standard input into an AAC-LC M4A file at 96 kbit/s, as a recording's encoder
// does; nothing else is linked.
//   lorvo_plain_ffmpeg_encoder <output file> < samples.pcm
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Pulls every packet the encoder has ready, moves its timestamps from the codec's time base
// (1/16000) to the stream's and writes it. It returns 0 when the encoder asks for more input
// (EAGAIN) or has nothing left (EOF), and otherwise returns the failing code.
int drain(AVCodecContext *codec, AVFormatContext *format, AVStream *stream, AVPacket *packet) {
  int code = 0;
  while ((code = avcodec_receive_packet(codec, packet)) == 0) {
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if ((code = av_interleaved_write_frame(format, packet)) < 0) {
      return code;
    }
  }
  return code == AVERROR(EAGAIN) || code == AVERROR_EOF ? 0 : code;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file> < samples.pcm\n", argv[0]);
    return 2;
  }
  constexpr int kRate = 16000;
  av_log_set_level(AV_LOG_ERROR); // as the recording's encoder keeps FFmpeg quiet
  AVFormatContext *format = nullptr;
  // The "ipod" muxer writes an M4A container to the named file.
  avformat_alloc_output_context2(&format, nullptr, "ipod", argv[1]);
  const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  AVCodecContext *codec = avcodec_alloc_context3(encoder);
  codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec->sample_rate = kRate;
  av_channel_layout_default(&codec->ch_layout, 1);
  codec->time_base = AVRational{1, kRate};
  codec->bit_rate = 96000;
  codec->profile = FF_PROFILE_AAC_LOW;
  // The flag must be set before avcodec_open2, so that the encoder puts its setup data in the
  // codec's extradata for the container header.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (avcodec_open2(codec, encoder, nullptr) < 0) {
    return 1;
  }
  AVStream *stream = avformat_new_stream(format, nullptr);
  stream->time_base = codec->time_base;
  // Copied after the encoder is opened, so the stream's parameters carry the extradata and the
  // frame size.
  avcodec_parameters_from_context(stream->codecpar, codec);
  if (avio_open(&format->pb, argv[1], AVIO_FLAG_WRITE) < 0 ||
      avformat_write_header(format, nullptr) < 0) {
    return 1;
  }
  AVFrame *frame = av_frame_alloc();
  AVPacket *packet = av_packet_alloc();
  // One encoder frame of 16-bit samples; frame_size is only known once avcodec_open2 has run (for
  // AAC, 1024 samples, which is 2048 bytes).
  std::vector<std::int16_t> samples(std::size_t(codec->frame_size));
  std::int64_t pts = 0;
  for (;;) {
    std::size_t held = 0;
    auto *bytes = reinterpret_cast<char *>(samples.data());
    // Short reads from a pipe are completed; the loop stops early only at end of input or on a
    // read error.
    while (held < samples.size() * 2) {
      const ssize_t got = ::read(STDIN_FILENO, bytes + held, samples.size() * 2 - held);
      if (got <= 0) {
        break;
      }
      held += std::size_t(got);
    }
    // A trailing odd byte is dropped.
    const int count = int(held / 2);
    if (count == 0) {
      break;
    }
    frame->nb_samples = count;
    frame->format = codec->sample_fmt;
    frame->sample_rate = kRate;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    if (av_frame_get_buffer(frame, 0) < 0) {
      return 1;
    }
    // FLTP with one channel keeps all samples in plane 0; dividing by 32768 maps -32768..32767 to
    // -1.0..about 0.99997.
    auto *out = reinterpret_cast<float *>(frame->data[0]);
    for (int i = 0; i < count; ++i) {
      out[i] = float(samples[std::size_t(i)]) / 32768.0f;
    }
    // pts counts samples, matching the 1/16000 time base: the second 1024-sample frame starts at
    // 1024.
    frame->pts = pts;
    pts += count;
    if (avcodec_send_frame(codec, frame) < 0 || drain(codec, format, stream, packet) < 0) {
      return 1;
    }
    av_frame_unref(frame);
    // A short frame means the input has ended.
    if (count < codec->frame_size) {
      break;
    }
  }
  // A null frame puts the encoder into draining, so the drain below collects its last packets and
  // ends on EOF.
  avcodec_send_frame(codec, nullptr);
  if (drain(codec, format, stream, packet) < 0 || av_write_trailer(format) < 0) {
    return 1;
  }
  avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_free_context(format);
  return 0;
}
