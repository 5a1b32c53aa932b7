#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::audio_detail {

// 16-bit PCM with its format.
struct PcmAudio {
  int sampleRate = 16000;
  int channels = 1;
  std::vector<std::int16_t> samples; // interleaved
};

// A RIFF WAVE file of 16-bit PCM.
QByteArray encodeWav(const PcmAudio &audio);
// Reads a RIFF WAVE file of 16-bit PCM; none when `bytes` is no such file (every size in the
// header is checked against the data before use).
std::optional<PcmAudio> decodeWav(const QByteArray &bytes);

} // namespace platform::audio_detail
