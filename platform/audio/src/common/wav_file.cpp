/*
 * Writes and reads RIFF WAVE files of 16-bit little-endian PCM. encodeWav emits a fixed 44-byte
 * header and then the samples. readWavLayout walks the chunks to find the format and the data
 * without copying, and decodeWav builds on it, turning any structural error into none.
 */
#include "wav_file.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace platform::audio_detail {

namespace {

void putU32(QByteArray &out, std::uint32_t value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}
void putU16(QByteArray &out, std::uint16_t value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}
std::uint32_t u32At(const QByteArray &bytes, qsizetype at) {
  return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}
std::uint16_t u16At(const QByteArray &bytes, qsizetype at) {
  return qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
}

} // namespace

AudioError unreadableAudio(const std::string &why) {
  return AudioError("The audio data cannot be read: " + why);
}

QByteArray encodeWav(const PcmAudio &audio) {
  const auto dataSize = std::uint32_t(audio.samples.size() * sizeof(std::int16_t));
  QByteArray out;
  out.reserve(44 + qsizetype(dataSize));
  out.append("RIFF", 4);
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8+16) and the
  // data header (8) make 36, plus the data; 16000 mono samples give 36 + 32000.
  putU32(out, 36 + dataSize);
  out.append("WAVEfmt ", 8);
  putU32(out, 16);
  putU16(out, 1); // PCM
  putU16(out, std::uint16_t(audio.channels));
  putU32(out, std::uint32_t(audio.sampleRate));
  // Byte rate: 16000 Hz × 1 channel × 2 bytes = 32000 per second.
  putU32(out, std::uint32_t(audio.sampleRate * audio.channels * 2));
  putU16(out, std::uint16_t(audio.channels * 2));
  putU16(out, 16);
  out.append("data", 4);
  putU32(out, dataSize);
  for (std::int16_t sample : audio.samples) {
    putU16(out, std::uint16_t(sample));
  }
  return out;
}

std::optional<WavLayout> readWavLayout(const QByteArray &bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::optional<WavLayout> layout;
  qsizetype at = 12;
  // Each chunk needs its 8-byte id and size header; a trailing fragment shorter than that ends the
  // walk.
  while (at + 8 <= bytes.size()) {
    const QByteArray id = bytes.mid(at, 4);
    const std::uint32_t size = u32At(bytes, at + 4);
    const qsizetype body = at + 8;
    // Compared against the bytes left after the header, so adding size to the offset cannot
    // overflow.
    if (qsizetype(size) > bytes.size() - body) {
      throw unreadableAudio("the WAVE chunk \"" + id.toStdString() +
                            "\" runs past the end of the data");
    }
    if (id == "fmt ") {
      // Format tag 1 means PCM, and offset 14 holds bits per sample.
      if (size < 16 || u16At(bytes, body) != 1 || u16At(bytes, body + 14) != 16) {
        throw unreadableAudio("the WAVE file holds no 16-bit PCM");
      }
      const std::uint16_t channels = u16At(bytes, body + 2);
      const std::uint32_t sampleRate = u32At(bytes, body + 4);
      if (channels < 1 || sampleRate < 1 || sampleRate > std::uint32_t(INT32_MAX)) {
        throw unreadableAudio("the WAVE format has no channels or no valid sample rate");
      }
      layout.emplace();
      layout->channels = channels;
      layout->sampleRate = int(sampleRate);
      // Block align must be 2 × channels, such as 4 for stereo, so frames() divides the data into
      // whole frames.
      if (u16At(bytes, body + 12) != 2 * layout->channels) {
        throw unreadableAudio("the WAVE block size does not fit 16-bit samples");
      }
    } else if (id == "data") {
      if (!layout) {
        throw unreadableAudio("the WAVE data comes before its format");
      }
      layout->dataOffset = body;
      layout->dataSize = size;
      return layout;
    }
    // Chunks are padded to an even length, so an odd size skips one extra byte.
    at = body + qsizetype(size) + (size & 1);
  }
  throw unreadableAudio("the WAVE file has no data chunk");
}

std::optional<PcmAudio> decodeWav(const QByteArray &bytes) {
  std::optional<WavLayout> layout;
  try {
    layout = readWavLayout(bytes);
  } catch (const AudioError &) {
    return std::nullopt;
  }
  if (!layout) {
    return std::nullopt;
  }
  PcmAudio audio{layout->sampleRate, layout->channels, {}};
  // An odd trailing byte is dropped; dataSize lies within bytes, so every read below stays inside.
  audio.samples.resize(layout->dataSize / 2);
  for (std::size_t i = 0; i < audio.samples.size(); ++i) {
    audio.samples[i] = std::int16_t(u16At(bytes, layout->dataOffset + qsizetype(i) * 2));
  }
  return audio;
}

} // namespace platform::audio_detail
