#pragma once

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace audio_module {
struct Entry;
}
namespace audio_detail {
class VersionedModule;
}
class PulseModule;

// The audio module (liblorvo_audio.so: the Linux recorder, through the audio server module, and
// the player with Qt Multimedia; recordings encode in an encoder's process), loaded at its first
// use rather than at start-up. Main thread only.
class AudioModule {
public:
  // The module at `path`; nothing is loaded yet.
  explicit AudioModule(std::string path);
  ~AudioModule();
  AudioModule(const AudioModule &) = delete;
  AudioModule &operator=(const AudioModule &) = delete;

  // The module beside the running executable, where the build and an installation put it.
  static std::string besideExecutable();

  // The module's entry, loaded at the first call. A module that cannot be loaded fails with
  // AudioError "The audio module could not be loaded: <reason>", at this call and every later
  // one (the load is not tried again).
  const audio_module::Entry &entry();

  const std::string &path() const;
  // Whether the load has been tried (and has succeeded or failed).
  bool tried() const;

private:
  std::unique_ptr<audio_detail::VersionedModule> module_;
};

// The recorder and player services of the module: the module is loaded at the first start of a
// recorder and when the first player is made. The input devices are listed and followed without
// it, through the audio server module `pulse`. Where it cannot be loaded, the recorders' starts
// and the players' sources fail with the load's AudioError.
std::shared_ptr<AudioRecorderPlatform>
makeModuleAudioRecorderPlatform(std::shared_ptr<AudioModule> module,
                                std::shared_ptr<PulseModule> pulse);
std::shared_ptr<AudioPlayerPlatform>
makeModuleAudioPlayerPlatform(std::shared_ptr<AudioModule> module);

} // namespace platform
