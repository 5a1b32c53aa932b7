#pragma once

// The recorder and the player that stand in where the audio module could not be loaded: every
// operation that would need the module fails with the load's error, so that it reaches the user
// through the recording's and the playback's usual error paths.
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"

#include <memory>
#include <string>

namespace platform::audio_module {

std::shared_ptr<AudioRecorder> makeUnavailableRecorder(std::string reason);
std::shared_ptr<AudioPlayer> makeUnavailablePlayer(std::string reason);

} // namespace platform::audio_module
