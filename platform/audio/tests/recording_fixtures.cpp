/*
 * Builds M4A and FLAC bytes field by field for the duration tests. Numeric fields go through
 * bigEndian. box and fullBox wrap a body into an ISO box. timingBox, edits and track nest such
 * boxes, and m4a puts a file type box before a movie box of them. flac packs the sample rate and
 * total sample count into a stream info block, followed by the start of one frame. Fields that do
 * not bear on a duration stay zero.
 */
#include "recording_fixtures.h"

namespace platform::audio_test {

QByteArray bigEndian(std::uint64_t value, int width) {
  QByteArray bytes(width, '\0');
  // Filled from the last byte backwards, shifting `value` right by 8 each step. Bits beyond
  // `width` bytes are dropped: bigEndian(0x1234, 1) gives 0x34.
  for (int i = width - 1; i >= 0; --i, value >>= 8) {
    bytes[i] = char(value & 0xff);
  }
  return bytes;
}

QByteArray box(const char *type, const QByteArray &body) {
  // The 32-bit size counts the 8-byte header plus the body. Exactly four characters of `type` are
  // copied.
  return bigEndian(std::uint64_t(8 + body.size()), 4) + QByteArray(type, 4) + body;
}

QByteArray fullBox(const char *type, int version, const QByteArray &body) {
  // One version byte, then three zero bytes of flags.
  return box(type, bigEndian(std::uint64_t(version), 1) + QByteArray(3, '\0') + body);
}

QByteArray timingBox(const char *type, int version, std::uint64_t timescale,
                     std::uint64_t duration) {
  // Version 1 widens the two times and the duration to 64 bits, while the timescale stays 32 bits.
  const int width = version == 1 ? 8 : 4;
  // Creation and modification times, then the timescale and the duration; the rest (rate,
  // volume, matrix or language) is left zero.
  return fullBox(type, version,
                 QByteArray(2 * width, '\0') + bigEndian(timescale, 4) +
                     bigEndian(duration, width) + QByteArray(20, '\0'));
}

QByteArray edits(int version, const std::vector<Edit> &list) {
  const int width = version == 1 ? 8 : 4;
  // The entry count is 32 bits in either version.
  QByteArray entries = bigEndian(list.size(), 4);
  for (const Edit &edit : list) {
    // `mediaTime` is cast to unsigned, so -1 is written as all ones in the field's width.
    entries += bigEndian(edit.duration, width) + bigEndian(std::uint64_t(edit.mediaTime), width) +
               bigEndian(0x00010000, 4); // rate 1.0
  }
  return box("edts", fullBox("elst", version, entries));
}

QByteArray track(const char *handler, const QByteArray &mediaHeader, const QByteArray &edits) {
  // Four zero bytes come before the handler type. The 13 after it cover the 12 reserved bytes and
  // an empty, zero-terminated name.
  const QByteArray handlerBox =
      fullBox("hdlr", 0, QByteArray(4, '\0') + QByteArray(handler, 4) + QByteArray(13, '\0'));
  // Inside the media box, the media header comes first, then the handler, then an empty "minf".
  return box("trak", edits + box("mdia", mediaHeader + handlerBox + box("minf", {})));
}

QByteArray m4a(const QByteArray &movie) {
  return box("ftyp", QByteArray("M4A \0\0\2\0M4A mp42isom", 20)) + box("moov", movie);
}

QByteArray flac(std::uint32_t sampleRate, std::uint64_t totalSamples) {
  // The packing is a 20-bit sample rate from bit 44, channels minus one (0, mono) from bit 41, and
  // bits per sample minus one (15, so 16 bits) from bit 36. The low 36 bits hold the total sample
  // count, masked to fit.
  const std::uint64_t packed = std::uint64_t(sampleRate) << 44 | std::uint64_t(0) << 41 |
                               std::uint64_t(15) << 36 | (totalSamples & 0xfffffffff);
  // Minimum and maximum block sizes of 4096, minimum and maximum frame sizes of 0, the packed 8
  // bytes, then 16 zero bytes for the MD5 signature: 34 bytes in all.
  const QByteArray info = bigEndian(4096, 2) + bigEndian(4096, 2) + bigEndian(0, 3) +
                          bigEndian(0, 3) + bigEndian(packed, 8) + QByteArray(16, '\0');
  // The top bit marks the only metadata block, of type 0 (stream info), and the low 24 bits hold
  // its 34-byte length.
  return QByteArray("fLaC") + bigEndian(0x80000000 | std::uint64_t(info.size()), 4) + info +
         QByteArray("\xff\xf8\x69\x08", 4);
}

} // namespace platform::audio_test
