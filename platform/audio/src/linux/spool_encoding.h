#pragma once

#include "platform/audio/audio_types.h"

#include <string>

namespace platform::audio_detail {

// Encodes a recording from its spool into `path` (replaced) in this process, through the encoding
// module beside the executable, loaded at the first call. Throws AudioError when the module
// cannot be loaded or the encoding fails. Any thread.
void encodeSpoolInProcess(const std::string &spool, const std::string &path,
                          const RecordConfig &config);

} // namespace platform::audio_detail
