#pragma once

#include "platform/audio/audio_recorder.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The recorder of the Linux desktop: capture through libpulse (PulseAudio, or PipeWire's server
// that speaks its protocol) at the requested rate in ~20 ms fragments on the server
// connection's own thread; each recording encodes in an encoder's process of its own
// (lorvo_audio_encoder beside the executable, with FFmpeg) as the audio arrives, so that a stop
// only flushes the last frames, and keeps its samples until the file is finished. `server`
// none: the session's default server (PULSE_SERVER, else the user's socket).
std::shared_ptr<AudioRecorderPlatform>
makeLinuxAudioRecorderPlatform(std::optional<std::string> server = std::nullopt);
// The same with the encoder's executable at `encoderExecutable`.
std::shared_ptr<AudioRecorderPlatform>
makeLinuxAudioRecorderPlatform(std::optional<std::string> server, std::string encoderExecutable);

} // namespace platform
