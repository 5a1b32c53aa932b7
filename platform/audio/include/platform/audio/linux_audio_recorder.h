#pragma once

#include "platform/audio/audio_recorder.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The recorder of the Linux desktop: capture through libpulse (PulseAudio, or PipeWire's server
// that speaks its protocol) at the requested rate in ~20 ms fragments on the server
// connection's own thread, encoding on a worker thread as the audio arrives (libavcodec,
// libavformat), so that a stop only flushes the last frames. `server` none: the session's
// default server (PULSE_SERVER, else the user's socket).
std::shared_ptr<AudioRecorderPlatform>
makeLinuxAudioRecorderPlatform(std::optional<std::string> server = std::nullopt);

} // namespace platform
