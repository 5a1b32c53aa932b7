// The entry of the audio server module: libpulse's connections and microphone check (the
// capture stream, in the same library, is linked by the audio module).
#include "pulse_module_entry.h"

#include "../linux/pulse_connection.h"
#include "../linux/pulse_microphone_probe.h"

namespace {

std::unique_ptr<platform::audio_detail::SourceConnection>
connectToSources(const std::optional<std::string> &server) {
  return std::make_unique<platform::audio_detail::PulseConnection>(server);
}

const platform::pulse_module::Entry kEntry{platform::pulse_module::kVersion, &connectToSources,
                                           &platform::pulse_probe::probeMicrophone};

} // namespace

extern "C" __attribute__((visibility("default"))) const platform::pulse_module::Entry *
lorvo_pulse_module_entry() {
  return &kEntry;
}
