#pragma once

#include "platform/audio/audio_player.h"

#include <memory>

namespace platform {

// The player of the Linux desktop: durations are read with libavformat from the data itself,
// without playing (on a worker thread); playback goes through Qt Multimedia's QMediaPlayer with
// the data in a buffer. Needs a QGuiApplication for playback.
std::shared_ptr<AudioPlayerPlatform> makeLinuxAudioPlayerPlatform();

} // namespace platform
