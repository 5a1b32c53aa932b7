// lorvo_audio_encoder: encodes one recording, from the samples on standard input into the file
// on descriptor 3, and reports on standard output (see encoder_protocol.h). A recording runs it
// so that FFmpeg's libraries live only as long as the recording.

#include "../linux/audio_file_encoder.h"
#include "encoder_protocol.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::audio_detail::AudioFileEncoder;
using platform::audio_detail::RecordingFile;
namespace protocol = platform::audio_detail::encoder_protocol;

void report(std::string_view kind, std::string message) {
  for (char &c : message) {
    if (c == '\n' || c == '\t') {
      c = ' ';
    }
  }
  const std::string line = std::string(kind) + '\t' + message + '\n';
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return; // nobody reads the reports any more
    }
    written += std::size_t(n);
  }
}

std::optional<int> number(const char *text) {
  int value = 0;
  const char *end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end) {
    return std::nullopt;
  }
  return value;
}

} // namespace

int main(int argc, char **argv) {
  // A recording that went away while the encoder reports must not kill it before the file is
  // finished.
  ::signal(SIGPIPE, SIG_IGN);
  const auto encoderKind = argc == 6 ? protocol::encoderNamed(argv[1]) : std::nullopt;
  const auto sampleRate = argc == 6 ? number(argv[2]) : std::nullopt;
  const auto channels = argc == 6 ? number(argv[3]) : std::nullopt;
  const auto bitRate = argc == 6 ? number(argv[4]) : std::nullopt;
  if (!encoderKind || !sampleRate || !channels || !bitRate) {
    std::fprintf(stderr,
                 "usage: %s aac-lc|wav|flac <sample rate> <channels> <bit rate> <path>\n"
                 "  (samples on standard input, the file open on descriptor %d)\n",
                 argv[0], protocol::kRecordingFileDescriptor);
    return 2;
  }

  std::unique_ptr<AudioFileEncoder> encoder;
  std::optional<std::string> failure;
  try {
    encoder = std::make_unique<AudioFileEncoder>(
        std::make_unique<RecordingFile>(protocol::kRecordingFileDescriptor, argv[5]), *encoderKind,
        *sampleRate, *channels, *bitRate);
  } catch (const std::exception &error) {
    failure = error.what();
    report(protocol::kWriteFailed, *failure);
  }

  // Whole sample frames (one sample per channel) go to the encoder; a part of one waits for
  // the rest of its bytes.
  const std::size_t frameBytes = sizeof(std::int16_t) * std::size_t(*channels);
  std::vector<std::int16_t> buffer(std::size_t(8192) * std::size_t(*channels));
  auto *bytes = reinterpret_cast<char *>(buffer.data());
  const std::size_t capacity = buffer.size() * sizeof(std::int16_t);
  std::size_t held = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, bytes + held, capacity - held);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break; // the recording has ended
    }
    held += std::size_t(got);
    const std::size_t usable = held - held % frameBytes;
    if (!failure) {
      try {
        encoder->write(std::span<const std::int16_t>(buffer.data(), usable / sizeof(std::int16_t)));
      } catch (const std::exception &error) {
        // A full disk: nothing more is encoded, and the end of the input still finishes the file.
        failure = error.what();
        report(protocol::kWriteFailed, *failure);
      }
    }
    std::memmove(bytes, bytes + usable, held - usable);
    held -= usable;
  }

  if (!encoder) {
    report(protocol::kFinishFailed, *failure);
    return 1;
  }
  try {
    encoder->finish();
  } catch (const std::exception &error) {
    report(protocol::kFinishFailed, error.what());
    return 1;
  }
  report(protocol::kFinished, "");
  return 0;
}
