#pragma once

#include "platform/audio/audio_types.h"

#include <string>

namespace platform::audio_detail {

// The sample formats a recording can be made in; others fail before anything is recorded with
// AudioError "Unsupported recording format: <rate> Hz, <channels> channels".
inline void checkRecordingFormat(int sampleRate, int channels) {
  if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 2) {
    throw AudioError("Unsupported recording format: " + std::to_string(sampleRate) + " Hz, " +
                     std::to_string(channels) + " channels");
  }
}

} // namespace platform::audio_detail
