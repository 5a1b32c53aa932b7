#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Recording files built byte by byte, for reading their durations: the boxes of an M4A file and
// the header of a FLAC file, each with the fields that a duration depends on.
namespace platform::audio_test {

// `value` as `width` big-endian bytes.
QByteArray bigEndian(std::uint64_t value, int width);
// A box of the ISO base media file format with a 32-bit size.
QByteArray box(const char *type, const QByteArray &body);
// A box with a version and (zero) flags before its body.
QByteArray fullBox(const char *type, int version, const QByteArray &body);
// A movie ("mvhd") or media ("mdhd") header: 32-bit times in version 0, 64-bit in version 1.
QByteArray timingBox(const char *type, int version, std::uint64_t timescale,
                     std::uint64_t duration);

struct Edit {
  std::uint64_t duration; // in the movie timescale
  std::int64_t mediaTime; // in the media timescale; -1 for an empty edit
};
// An "edts" box holding an edit list of the version.
QByteArray edits(int version, const std::vector<Edit> &list);
// A "trak" box with a handler ("soun" for audio), its media header and, when not empty, its
// edits ahead of its media box.
QByteArray track(const char *handler, const QByteArray &mediaHeader, const QByteArray &edits = {});
// An M4A file: its file type box and a movie box of `movie` (headers and tracks).
QByteArray m4a(const QByteArray &movie);

// A FLAC file: the marker, the stream info and the start of one frame.
QByteArray flac(std::uint32_t sampleRate, std::uint64_t totalSamples);

} // namespace platform::audio_test
