#pragma once

// What the audio module gives the host: the Linux recorder and player services. The module
// (liblorvo_audio.so) holds the recorder (capturing through the audio server module, which it
// links) and the playback with Qt Multimedia, so that the host loads them only when a recording,
// a playback or a duration first needs them; FFmpeg's libraries stay in each recording's
// encoder's process.
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"

#include <memory>

namespace platform::audio_module {

// Changes whenever the entry's layout or meaning changes; the host refuses another version.
constexpr int kVersion = 1;

// The name of the entry function that the module exports (C linkage).
constexpr const char *kEntryName = "lorvo_audio_module_entry";

struct Entry {
  int version;
  std::shared_ptr<AudioRecorderPlatform> (*makeRecorderPlatform)();
  std::shared_ptr<AudioPlayerPlatform> (*makePlayerPlatform)();
};

using EntryFunction = const Entry *(*)();

} // namespace platform::audio_module
