#include "recording_duration.h"

#include "wav_file.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace platform::audio_detail {

namespace {

using Bytes = std::span<const std::uint8_t>;

[[noreturn]] void unreadable(const std::string &why) {
  throw unreadableAudio(why);
}

// The unsigned big-endian number of `width` bytes at `at` of `bytes`; AudioError naming `what`
// when the bytes end before it.
std::uint64_t bigEndian(Bytes bytes, std::size_t at, std::size_t width, const std::string &what) {
  if (at > bytes.size() || width > bytes.size() - at) {
    unreadable("the " + what + " is cut short");
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value = (value << 8) | bytes[at + i];
  }
  return value;
}

// value * multiplier / divisor, rounded to the nearest with halves up, as the media libraries
// round a rescaled time; AudioError when the result does not fit a duration.
std::int64_t rescale(std::uint64_t value, std::uint64_t multiplier, std::uint64_t divisor) {
  __extension__ using Wide = unsigned __int128;
  const Wide result = (Wide(value) * multiplier + divisor / 2) / divisor;
  if (result > Wide(std::numeric_limits<std::int64_t>::max())) {
    unreadable("the duration is out of range");
  }
  return std::int64_t(result);
}

std::int64_t checkedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    unreadable("the duration is out of range");
  }
  return sum;
}

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// ---- M4A (ISO base media file) ----

struct Box {
  std::string type;
  Bytes body;
};

// The first box of `type` directly inside `range`. Every box before it is checked: a size
// smaller than its header, or one past the end of `range`, is an AudioError. A size of zero runs
// to the end of `range`; a size of one is followed by a 64-bit size.
std::optional<Box> findBox(Bytes range, const char *type) {
  std::size_t at = 0;
  while (at < range.size()) {
    const Bytes rest = range.subspan(at);
    if (rest.size() < 8) {
      unreadable("the box header is cut short");
    }
    std::uint64_t size = bigEndian(rest, 0, 4, "box header");
    const std::string found(reinterpret_cast<const char *>(rest.data()) + 4, 4);
    std::size_t header = 8;
    if (size == 1) {
      size = bigEndian(rest, 8, 8, "64-bit size of the box \"" + found + "\"");
      header = 16;
    } else if (size == 0) {
      size = rest.size();
    }
    if (size < header) {
      unreadable("the box \"" + found + "\" is smaller than its header");
    }
    if (size > rest.size()) {
      unreadable("the box \"" + found + "\" runs past the end of the data");
    }
    if (found == type) {
      return Box{found, rest.subspan(header, std::size_t(size) - header)};
    }
    at += std::size_t(size);
  }
  return std::nullopt;
}

Box requireBox(Bytes range, const char *type, const char *what) {
  auto box = findBox(range, type);
  if (!box) {
    unreadable(std::string("the M4A file has no ") + what);
  }
  return *box;
}

// A full box's version: 0 for 32-bit times, 1 for 64-bit ones.
int versionOf(const Box &box) {
  const auto version = int(bigEndian(box.body, 0, 1, "box \"" + box.type + "\""));
  if (version > 1) {
    unreadable("the box \"" + box.type + "\" has the unknown version " + std::to_string(version));
  }
  return version;
}

// The timescale and duration of a movie or media header.
struct Timing {
  std::uint64_t timescale = 0;
  std::uint64_t duration = 0;
};

Timing timingOf(const Box &header) {
  const std::string what = "box \"" + header.type + "\"";
  Timing timing;
  if (versionOf(header) == 1) {
    timing.timescale = bigEndian(header.body, 20, 4, what);
    timing.duration = bigEndian(header.body, 24, 8, what);
  } else {
    timing.timescale = bigEndian(header.body, 12, 4, what);
    timing.duration = bigEndian(header.body, 16, 4, what);
  }
  if (timing.timescale == 0) {
    unreadable("the " + what + " has a timescale of zero");
  }
  return timing;
}

// A track's media box when its handler is the one of sound.
std::optional<Box> audioMedia(Bytes track) {
  auto media = findBox(track, "mdia");
  const auto handler = media ? findBox(media->body, "hdlr") : std::nullopt;
  if (handler && bigEndian(handler->body, 8, 4, "box \"hdlr\"") == 0x736f756e) { // "soun"
    return media;
  }
  return std::nullopt;
}

// The length of a track's edits in its media timescale; none without an edit list. Each edit's
// length (in the movie timescale) is rescaled by itself, as a player builds its timeline.
std::optional<std::int64_t> editedLength(Bytes track, const Timing &movie, const Timing &media) {
  const auto edits = findBox(track, "edts");
  const auto list = edits ? findBox(edits->body, "elst") : std::nullopt;
  if (!list) {
    return std::nullopt;
  }
  const bool wide = versionOf(*list) == 1;
  const std::uint64_t count = bigEndian(list->body, 4, 4, "box \"elst\"");
  const std::size_t entrySize = wide ? 20 : 12;
  if (count > (list->body.size() - 8) / entrySize) {
    unreadable("the edit list is cut short");
  }
  std::int64_t length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + i * entrySize;
    const std::uint64_t edit = bigEndian(list->body, at, wide ? 8 : 4, "edit list");
    length = checkedSum(length, rescale(edit, media.timescale, movie.timescale));
  }
  return length;
}

MediaDuration m4aDuration(Bytes file) {
  const Box movie = requireBox(file, "moov", "movie box");
  const Timing movieTiming = timingOf(requireBox(movie.body, "mvhd", "movie header"));
  Bytes rest = movie.body;
  while (const auto track = findBox(rest, "trak")) {
    // The next search starts after this track's box.
    rest = rest.subspan(std::size_t(track->body.data() + track->body.size() - rest.data()));
    const auto media = audioMedia(track->body);
    if (!media) {
      continue;
    }
    const Timing mediaTiming = timingOf(requireBox(media->body, "mdhd", "media header"));
    const auto edited = editedLength(track->body, movieTiming, mediaTiming);
    const std::int64_t ticks = edited ? *edited : rescale(mediaTiming.duration, 1, 1);
    if (ticks > 0) {
      return MediaDuration(
          rescale(std::uint64_t(ticks), kMicrosecondsPerSecond, mediaTiming.timescale));
    }
    // A track of no ticks (its edits shorter than one): the movie's length stands.
    return MediaDuration(
        rescale(movieTiming.duration, kMicrosecondsPerSecond, movieTiming.timescale));
  }
  throw AudioError("The data holds no audio");
}

// ---- FLAC ----

MediaDuration flacDuration(Bytes file) {
  // The first metadata block is the stream info: sample rate (20 bits), channels (3), bits per
  // sample (5) and total samples (36) after the block and frame sizes.
  const std::uint64_t first = bigEndian(file, 4, 4, "FLAC stream info");
  if ((first >> 24 & 0x7f) != 0 || (first & 0xffffff) < 34) {
    unreadable("the FLAC file does not start with its stream info");
  }
  const std::uint64_t packed = bigEndian(file, 18, 8, "FLAC stream info");
  const std::uint64_t sampleRate = packed >> 44;
  const std::uint64_t totalSamples = packed & ((std::uint64_t(1) << 36) - 1);
  if (sampleRate == 0) {
    unreadable("the FLAC stream info has a sample rate of zero");
  }
  // The audio frames follow the last metadata block.
  std::size_t at = 4;
  for (bool last = false; !last;) {
    const std::uint64_t header = bigEndian(file, at, 4, "FLAC metadata");
    last = (header >> 31) != 0;
    const std::uint64_t length = header & 0xffffff;
    if (length > file.size() - at - 4) {
      unreadable("a FLAC metadata block runs past the end of the data");
    }
    at += 4 + std::size_t(length);
  }
  if (totalSamples > 0 && (bigEndian(file, at, 2, "first FLAC frame") & 0xfffc) != 0xfff8) {
    unreadable("the FLAC audio does not start with a frame");
  }
  return MediaDuration(rescale(totalSamples, kMicrosecondsPerSecond, sampleRate));
}

bool startsWith(Bytes bytes, std::size_t at, const char (&tag)[5]) {
  return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

} // namespace

MediaDuration readRecordingDuration(const QByteArray &bytes) {
  if (bytes.isEmpty()) {
    throw AudioError("The audio data is empty");
  }
  const Bytes file(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                   std::size_t(bytes.size()));
  if (startsWith(file, 4, "ftyp")) {
    return m4aDuration(file);
  }
  if (startsWith(file, 0, "fLaC")) {
    return flacDuration(file);
  }
  if (const auto wave = readWavLayout(bytes)) {
    return MediaDuration(rescale(std::uint64_t(wave->frames()), kMicrosecondsPerSecond,
                                 std::uint64_t(wave->sampleRate)));
  }
  unreadable("it is no M4A, WAVE or FLAC file");
}

} // namespace platform::audio_detail
