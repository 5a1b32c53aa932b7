// The entry of the audio module: the Linux backends, made on the host's request.
#include "audio_module_entry.h"

#include "platform/audio/linux_audio_player.h"
#include "platform/audio/linux_audio_recorder.h"

namespace {

std::shared_ptr<platform::AudioRecorderPlatform> makeRecorderPlatform() {
  return platform::makeLinuxAudioRecorderPlatform();
}

const platform::audio_module::Entry kEntry{platform::audio_module::kVersion, &makeRecorderPlatform,
                                           &platform::makeLinuxAudioPlayerPlatform};

} // namespace

extern "C" __attribute__((visibility("default"))) const platform::audio_module::Entry *
lorvo_audio_module_entry() {
  return &kEntry;
}
