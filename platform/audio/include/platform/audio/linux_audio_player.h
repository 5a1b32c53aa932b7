#pragma once

#include "platform/audio/audio_player.h"

#include <memory>

namespace platform {

// The player of the Linux desktop: durations are read from the files' own structure, without
// playing or any media library (on a worker thread); playback goes through Qt Multimedia's
// QMediaPlayer with the data in a buffer. Needs a QGuiApplication for playback.
std::shared_ptr<AudioPlayerPlatform> makeLinuxAudioPlayerPlatform();

} // namespace platform
