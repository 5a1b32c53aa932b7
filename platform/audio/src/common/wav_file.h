#pragma once

#include "platform/audio/audio_types.h"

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

// Where the samples of a RIFF WAVE file of 16-bit PCM lie in it.
struct WavLayout {
  int sampleRate = 0;
  int channels = 0;
  qsizetype dataOffset = 0;
  std::uint32_t dataSize = 0; // bytes, within the file
  // Samples per channel: whole frames of the data.
  std::int64_t frames() const { return dataSize / (2 * std::uint32_t(channels)); }
};

// The error for audio data whose structure is broken, saying why ("the ... is cut short").
AudioError unreadableAudio(const std::string &why);

// A RIFF WAVE file of 16-bit PCM.
QByteArray encodeWav(const PcmAudio &audio);
// Reads a RIFF WAVE file of 16-bit PCM; none when `bytes` is no such file (every size in the
// header is checked against the data before use).
std::optional<PcmAudio> decodeWav(const QByteArray &bytes);
// Reads the header of a RIFF WAVE file without copying its samples: none when `bytes` do not
// start as one; an AudioError that says what is wrong when they are one that holds no 16-bit PCM
// or whose chunks run past the end.
std::optional<WavLayout> readWavLayout(const QByteArray &bytes);

} // namespace platform::audio_detail
