#pragma once

#include "platform/audio/microphone_probe.h"
#include "platform/audio/source_connection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace audio_detail {
class VersionedModule;
}

// The audio server module (liblorvo_pulse.so: the input devices, the capture stream and the
// microphone check, with libpulse and nothing else), loaded at its first use on the thread that
// uses it, so that start-up does not load libpulse and the dozen libraries it brings. Any thread.
class PulseModule {
public:
  // The module at `path`; nothing is loaded yet.
  explicit PulseModule(std::string path);
  ~PulseModule();
  PulseModule(const PulseModule &) = delete;
  PulseModule &operator=(const PulseModule &) = delete;

  // The module beside the running executable, one for the whole process, so that it is tried
  // once for the devices and the microphone check together.
  static std::shared_ptr<PulseModule> besideExecutable();

  // Both load the module at the first call. A module that cannot be loaded fails with
  // AudioError "The audio server module could not be loaded: <reason>", at this call and every
  // later one (the load is not tried again).

  // A connection that lists and follows the sources of `server` (none: PULSE_SERVER or the
  // session's socket). Blocks: call it off the main thread.
  std::unique_ptr<audio_detail::SourceConnection>
  connectToSources(const std::optional<std::string> &server);
  // Asks the session's audio server for a microphone, for at most `timeout`. Blocks: call it off
  // the main thread.
  pulse_probe::MicrophoneProbe probeMicrophone(std::chrono::milliseconds timeout);

  const std::string &path() const;
  // Whether the load has been tried (and has succeeded or failed).
  bool tried() const;

private:
  std::unique_ptr<audio_detail::VersionedModule> module_;
};

} // namespace platform
