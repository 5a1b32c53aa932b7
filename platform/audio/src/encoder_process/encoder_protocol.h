#pragma once

#include "platform/audio/audio_types.h"

#include <optional>
#include <string_view>

// How a recording talks to its encoder process (`lorvo_audio_encoder`, beside the executable).
//
// The command line: lorvo_audio_encoder <encoder> <sample rate> <channels> <bit rate> <path>,
// with the recording file already open (created by the recording, for the user alone) on
// descriptor 3 and `path` only for messages. Standard input carries the captured samples,
// interleaved 16-bit PCM in the machine's byte order, until it ends: then the encoder writes the
// index, closes the file and exits. Standard output carries reports, one per line, a word, a tab
// and a message for the user:
//   write-failed  the recording cannot go on (the encoder could not be set up, or the disk took
//                 no more); what was written stays, and the end of the input still finishes it
//   finish-failed the file could not be finished
//   finished      the file is finished (index written, closed); the process ends next
// The recording need not wait for that end (the process takes a few milliseconds to unmap its
// libraries); an encoder that ends without reporting "finished" has not finished the file.
namespace platform::audio_detail::encoder_protocol {

inline constexpr int kRecordingFileDescriptor = 3;
inline constexpr std::string_view kWriteFailed = "write-failed";
inline constexpr std::string_view kFinishFailed = "finish-failed";
inline constexpr std::string_view kFinished = "finished";
inline constexpr const char *kExecutableName = "lorvo_audio_encoder";

inline const char *encoderName(AudioEncoder encoder) {
  switch (encoder) {
  case AudioEncoder::aacLc:
    return "aac-lc";
  case AudioEncoder::wav:
    return "wav";
  case AudioEncoder::flac:
    return "flac";
  }
  return "aac-lc";
}

inline std::optional<AudioEncoder> encoderNamed(std::string_view name) {
  for (const AudioEncoder encoder : {AudioEncoder::aacLc, AudioEncoder::wav, AudioEncoder::flac}) {
    if (name == encoderName(encoder)) {
      return encoder;
    }
  }
  return std::nullopt;
}

} // namespace platform::audio_detail::encoder_protocol
