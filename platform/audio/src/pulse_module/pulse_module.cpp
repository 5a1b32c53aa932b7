/*
 * Gives the host the audio server module through a lazily loaded VersionedModule. Each forwarding
 * call fetches the Entry table, which loads the library at the first call and throws AudioError
 * whenever it could not be loaded. The call then goes to the matching entry function.
 */
#include "platform/audio/pulse_module.h"

#include "pulse_module_entry.h"

#include "../loading/versioned_module.h"

#include "platform/paths/beside_executable.h"

namespace platform {
namespace {

const pulse_module::Entry &entryOf(audio_detail::VersionedModule &module) {
  return *static_cast<const pulse_module::Entry *>(module.table());
}

} // namespace

PulseModule::PulseModule(std::string path)
    : module_(std::make_unique<audio_detail::VersionedModule>(
          std::move(path),
          audio_detail::versionedModuleKind<pulse_module::Entry>(
              "The audio server module", pulse_module::kEntryName, pulse_module::kVersion))) {}

PulseModule::~PulseModule() = default;

std::shared_ptr<PulseModule> PulseModule::besideExecutable() {
  // One instance per process, built at the first call, so every caller shares a single load
  // attempt.
  static const auto module =
      std::make_shared<PulseModule>(platform::besideExecutable("liblorvo_pulse.so"));
  return module;
}

std::unique_ptr<audio_detail::SourceConnection>
PulseModule::connectToSources(const std::optional<std::string> &server) {
  return entryOf(*module_).connectToSources(server);
}

pulse_probe::MicrophoneProbe PulseModule::probeMicrophone(std::chrono::milliseconds timeout) {
  return entryOf(*module_).probeMicrophone(timeout);
}

const std::string &PulseModule::path() const {
  return module_->path();
}

bool PulseModule::tried() const {
  return module_->tried();
}

} // namespace platform
