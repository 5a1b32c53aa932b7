/*
 * Helpers that the audio tests share: decoding a written file to 16-bit samples with FFmpeg,
 * measuring its peak, running command-line tools, a size-limited tmpfs for full-disk cases and a
 * private PulseAudio server. `SmallFileSystem` and `PrivateAudioServer` do their setup in the
 * constructor and keep any failure as text instead of throwing, so a caller checks `mounted()` or
 * the error before using them. Their destructors undo the mount or stop the server process.
 */
#include "audio_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "../src/linux/pulse_connection.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::audio_test {

bool audioServerConfigured() {
  const char *server = std::getenv("PULSE_SERVER");
  // True only when PULSE_SERVER is set and not empty.
  return server && *server;
}

// Returns the first channel only, and returns an empty vector, with a test failure recorded, when
// the file cannot be opened or has no audio stream.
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
  // Drains every frame the decoder has ready. An unknown sample format records a failure and ends
  // this drain only, and reading goes on afterwards.
  auto take = [&] {
    while (avcodec_receive_frame(context, frame) == 0) {
      for (int i = 0; i < frame->nb_samples; ++i) {
        double value = 0;
        switch (context->sample_fmt) {
        case AV_SAMPLE_FMT_FLTP:
          // Planar float is scaled by 32768 and clamped below, so 1.0 becomes 32767.
          value = reinterpret_cast<const float *>(frame->data[0])[i] * 32768.0;
          break;
        case AV_SAMPLE_FMT_S16:
          // Interleaved samples hold one value per channel, so a stride of the channel count picks
          // the first channel.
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
  // A null packet flushes the decoder, so frames it still holds after the last packet, such as
  // AAC's delay, come out too.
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
  // Silence or an empty vector gives −160 instead of log10(0). A peak of −32768 gives exactly 0
  // dBFS.
  return peak == 0 ? -160.0 : 20 * std::log10(peak / 32768.0);
}

// Waits up to 30 s. A failure or nonzero exit records a test failure but still returns the trimmed
// standard output, for example the module index that `pactl load-module` prints.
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

// Mounting a tmpfs needs the right to mount, and without it `error_` holds the system's reason and
// nothing is mounted.
SmallFileSystem::SmallFileSystem(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (!folder_.isValid()) {
    error_ = "no temporary folder";
  } else if (::mount("tmpfs", folder_.path().toLocal8Bit().constData(), "tmpfs",
                     MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
    error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  } else {
    mounted_ = true;
  }
}

// The lazy unmount runs in the destructor body, before `folder_` is destroyed and removes the
// folder.
SmallFileSystem::~SmallFileSystem() {
  if (mounted_) {
    ::umount2(folder_.path().toLocal8Bit().constData(), MNT_DETACH);
  }
}

std::string SmallFileSystem::path(const std::string &name) const {
  return folder_.filePath(QString::fromStdString(name)).toStdString();
}

// Appends 1 KiB blocks until a write fails, and reports true only when the failure is ENOSPC.
bool SmallFileSystem::fillUp() const {
  const int fd = ::open(path("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  const std::vector<char> block(1024, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

PrivateAudioServer::PrivateAudioServer() {
  using namespace std::chrono_literals;
  // HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME all point inside the temporary folder, so the server
  // keeps no state outside it.
  QDir(folder_.path()).mkpath("home");
  QFile script(folder_.filePath("default.pa"));
  if (!script.open(QIODevice::WriteOnly)) {
    error_ = "cannot write the server's configuration";
    return;
  }
  // The server listens on the "native" socket in the folder, with anonymous access, and offers a
  // 16 kHz sine source as its default source.
  script.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                              "load-module module-sine-source source_name=private_sine "
                              "rate=16000 frequency=440\n"
                              "set-default-source private_sine\n")
                   .arg(folder_.filePath("native"))
                   .toUtf8());
  script.close();
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", folder_.filePath("home"));
  environment.insert("XDG_RUNTIME_DIR", folder_.path());
  environment.insert("XDG_CONFIG_HOME", folder_.filePath("home"));
  // Without this, the server would inherit the session server's address.
  environment.remove("PULSE_SERVER");
  // Off the session bus, where the session's own server holds PulseAudio's name.
  environment.remove("DBUS_SESSION_BUS_ADDRESS");
  process_.setProcessEnvironment(environment);
  // Merging the channels lets the error below include the server's stderr log.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start("pulseaudio",
                 {"--daemonize=no", "--exit-idle-time=-1", "-n", "-F",
                  folder_.filePath("default.pa"), "--use-pid-file=no", "--log-target=stderr"});
  if (!process_.waitForStarted(10000)) {
    error_ = "pulseaudio does not start: " + process_.errorString().toStdString();
    return;
  }
  // The server is ready only once its socket exists and a `PulseConnection` to it succeeds, not
  // merely when the process has started.
  const auto answers = [&] {
    if (!running() || !QFile::exists(folder_.filePath("native"))) {
      return false;
    }
    try {
      audio_detail::PulseConnection probe(address());
      return true;
    } catch (const AudioError &) {
      return false;
    }
  };
  // Waits up to 20 s, and stops early if the process dies, which is recorded as an error too.
  if (!testing_support::waitUntil([&] { return answers() || !running(); }, 20s) || !running()) {
    error_ = "the private audio server does not answer: " + process_.readAll().toStdString();
  }
}

PrivateAudioServer::~PrivateAudioServer() {
  kill();
}

// The "unix:" prefix followed by the socket path, in the form `PulseConnection` takes.
std::string PrivateAudioServer::address() const {
  return "unix:" + folder_.filePath("native").toStdString();
}

void PrivateAudioServer::kill() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    // Waits up to 10 s for the killed process, so it is gone before the folder is removed.
    process_.waitForFinished(10000);
  }
}

} // namespace platform::audio_test
