#include "audio_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::audio_test {

bool audioServerConfigured() {
  const char *server = std::getenv("PULSE_SERVER");
  return server && *server;
}

std::vector<std::int16_t> decodeToPcm(const std::string &path) {
  std::vector<std::int16_t> out;
  AVFormatContext *format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  avformat_find_stream_info(format, nullptr);
  const AVCodec *codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    ADD_FAILURE() << "no audio stream in " << path;
    avformat_close_input(&format);
    return out;
  }
  AVCodecContext *context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, format->streams[index]->codecpar);
  avcodec_open2(context, codec, nullptr);
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(context, frame) == 0) {
      for (int i = 0; i < frame->nb_samples; ++i) {
        double value = 0;
        switch (context->sample_fmt) {
        case AV_SAMPLE_FMT_FLTP:
          value = reinterpret_cast<const float *>(frame->data[0])[i] * 32768.0;
          break;
        case AV_SAMPLE_FMT_S16:
          value = reinterpret_cast<const std::int16_t *>(
              frame->data[0])[i * frame->ch_layout.nb_channels];
          break;
        case AV_SAMPLE_FMT_S16P:
          value = reinterpret_cast<const std::int16_t *>(frame->data[0])[i];
          break;
        default:
          ADD_FAILURE() << "unexpected sample format " << context->sample_fmt;
          return;
        }
        out.push_back(std::int16_t(std::clamp(std::lround(value), -32768L, 32767L)));
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index) {
      avcodec_send_packet(context, packet);
      take();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return out;
}

double peakDbfs(const std::vector<std::int16_t> &samples) {
  int peak = 0;
  for (std::int16_t sample : samples) {
    peak = std::max(peak, std::abs(int(sample)));
  }
  return peak == 0 ? -160.0 : 20 * std::log10(peak / 32768.0);
}

std::string runTool(const std::string &program, const std::vector<std::string> &arguments) {
  QStringList list;
  for (const auto &argument : arguments) {
    list << QString::fromStdString(argument);
  }
  QProcess process;
  process.start(QString::fromStdString(program), list);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program << " failed: " << process.readAllStandardError().toStdString();
  }
  return process.readAllStandardOutput().trimmed().toStdString();
}

} // namespace platform::audio_test
