/*
 * Adds a PulseAudio pipe source to the session's audio server through pactl, and removes it again
 * by the module index that pactl printed when loading it. feed() writes a 440 Hz tone into the
 * source's FIFO, which starts any recording that is waiting on it.
 */
#include "slow_microphone.h"

#include <QCoreApplication>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace lorvo_end_to_end {

namespace {

// This sample rate is used both in the module's rate argument and in feed()'s sample count.
constexpr int kRate = 16000;

// pactl's output, or empty when it fails.
std::string pactl(const QStringList &arguments) {
  QProcess process;
  process.start("pactl", arguments);
  // Any failure answers empty, so module_ stays empty, ready() is false and the destructor unloads
  // nothing.
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return {};
  }
  return process.readAllStandardOutput().trimmed().toStdString();
}

} // namespace

SlowMicrophone::SlowMicrophone()
    : name_("lorvo_slow_mic_" + std::to_string(QCoreApplication::applicationPid())) {
  if (!folder_.isValid()) {
    return;
  }
  // The server makes the FIFO and keeps it open for reading; nothing comes until it is written.
  module_ =
      pactl({"load-module", "module-pipe-source", QString::fromStdString("source_name=" + name_),
             "file=" + folder_.filePath("microphone"), "format=s16le",
             QStringLiteral("rate=%1").arg(kRate), "channels=1",
             "source_properties=device.description=Langsames-Mikrofon"});
}

SlowMicrophone::~SlowMicrophone() {
  if (!module_.empty()) {
    pactl({"unload-module", QString::fromStdString(module_)});
  }
}

bool SlowMicrophone::feed(std::chrono::milliseconds duration) {
  // With O_NONBLOCK, opening fails instead of blocking when no reader holds the FIFO open.
  const int fifo =
      ::open(folder_.filePath("microphone").toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
  if (fifo < 0) {
    return false;
  }
  // For example, 200 ms gives 200 * 16000 / 1000 = 3200 samples, which is 6400 bytes.
  std::vector<std::int16_t> tone(std::size_t(duration.count() * kRate / 1000));
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = std::int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / kRate));
  }
  const auto bytes = tone.size() * sizeof(std::int16_t);
  // A short write counts as a failure.
  const bool written = ::write(fifo, tone.data(), bytes) == ssize_t(bytes);
  ::close(fifo);
  return written;
}

} // namespace lorvo_end_to_end
