#pragma once

// What the audio server module gives the host: connections that list and follow the input
// devices, and the microphone check. The module (liblorvo_pulse.so) holds all of the code that
// calls libpulse (the audio module's capture too, which links it), so that the host loads it only
// at the first of these.
#include "platform/audio/microphone_probe.h"
#include "platform/audio/source_connection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform::pulse_module {

// Changes whenever the entry's layout or meaning changes; the host refuses another version.
constexpr int kVersion = 1;

// The name of the entry function that the module exports (C linkage).
constexpr const char *kEntryName = "lorvo_pulse_module_entry";

struct Entry {
  int version;
  std::unique_ptr<audio_detail::SourceConnection> (*connectToSources)(
      const std::optional<std::string> &server);
  pulse_probe::MicrophoneProbe (*probeMicrophone)(std::chrono::milliseconds timeout);
};

} // namespace platform::pulse_module
