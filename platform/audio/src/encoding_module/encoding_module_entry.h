#pragma once

// What the encoding module (liblorvo_audio_encoding.so, FFmpeg's encoder) gives the program: a
// recording encoded from its spool, in the program itself. Loaded only when a recording's
// encoder process was lost (killed, crashed, hung or missing), so that no other dictation maps
// FFmpeg's libraries into the program.
#include "platform/audio/audio_types.h"

#include <optional>
#include <string>

namespace platform::encoding_module {

// Changes whenever the entry's layout or meaning changes; the program refuses another version.
constexpr int kVersion = 1;

// The name of the entry function that the module exports (C linkage).
constexpr const char *kEntryName = "lorvo_encoding_module_entry";

struct Entry {
  int version;
  // Encodes the samples of the spool `spool` (audio_detail::SampleSpool) into the file at `path`,
  // which it replaces, as the encoder's process would have; the failure's message, if any.
  std::optional<std::string> (*encodeSpool)(const std::string &spool, const std::string &path,
                                            const RecordConfig &config);
};

} // namespace platform::encoding_module
