#include "platform/audio/audio_module.h"

#include "audio_module_entry.h"
#include "deferred_audio_recorder.h"
#include "unavailable_audio.h"

#include "../linux/pulse_device_list.h"
#include "../loading/versioned_module.h"

#include "platform/audio/pulse_module.h"
#include "platform/paths/beside_executable.h"

namespace platform {

AudioModule::AudioModule(std::string path)
    : module_(std::make_unique<audio_detail::VersionedModule>(
          std::move(path),
          audio_detail::versionedModuleKind<audio_module::Entry>(
              "The audio module", audio_module::kEntryName, audio_module::kVersion))) {}

AudioModule::~AudioModule() = default;

std::string AudioModule::besideExecutable() {
  return platform::besideExecutable("liblorvo_audio.so");
}

// Throws AudioError when the module cannot be loaded; the first call performs the load.
const audio_module::Entry &AudioModule::entry() {
  return *static_cast<const audio_module::Entry *>(module_->table());
}

const std::string &AudioModule::path() const {
  return module_->path();
}

bool AudioModule::tried() const {
  return module_->tried();
}

namespace {

class ModuleAudioRecorderPlatform
    : public AudioRecorderPlatform,
      public std::enable_shared_from_this<ModuleAudioRecorderPlatform> {
public:
  ModuleAudioRecorderPlatform(std::shared_ptr<AudioModule> module,
                              std::shared_ptr<PulseModule> pulse)
      : module_(std::move(module)),
        devices_(std::nullopt,
                 [pulse = std::move(pulse)](const std::optional<std::string> &server) {
                   return pulse->connectToSources(server);
                 }) {}

  // The module is loaded at the recorder's first start, not here: a signed-in start makes its
  // recorder at once.
  std::shared_ptr<AudioRecorder> createRecorder() override {
    // The recorder keeps only a weak reference, so it does not keep the platform alive; the
    // make_shared in makeModuleAudioRecorderPlatform supplies the shared ownership that
    // weak_from_this needs.
    std::weak_ptr<ModuleAudioRecorderPlatform> weak = weak_from_this();
    return std::make_shared<audio_module::DeferredAudioRecorder>(
        [weak, module = module_]() -> std::shared_ptr<AudioRecorder> {
          try {
            auto self = weak.lock();
            if (!self) {
              // Thrown only to be caught below, so a recorder started after its platform is gone
              // becomes an unavailable recorder with this text.
              throw AudioError("The audio recorder service has ended");
            }
            // The module's recorder platform is made once and then serves every later recorder.
            if (!self->platform_) {
              self->platform_ = module->entry().makeRecorderPlatform();
            }
            return self->platform_->createRecorder();
          } catch (const AudioError &error) {
            return audio_module::makeUnavailableRecorder(error.what());
          }
        });
  }

  // The devices need only the audio server module, which is much smaller than this one.
  QCoro::Task<std::vector<AudioInputDevice>> listInputDevices() override { return devices_.list(); }

  engine::Stream<std::vector<AudioInputDevice>> &inputDeviceChanges() override {
    return devices_.changes();
  }

private:
  std::shared_ptr<AudioModule> module_;
  std::shared_ptr<AudioRecorderPlatform> platform_;
  audio_detail::PulseDeviceList devices_;
};

class ModuleAudioPlayerPlatform : public AudioPlayerPlatform {
public:
  explicit ModuleAudioPlayerPlatform(std::shared_ptr<AudioModule> module)
      : module_(std::move(module)) {}

  std::shared_ptr<AudioPlayer> createPlayer() override {
    try {
      if (!platform_) {
        // After a failed load platform_ stays empty, so each later call tries entry() again, which
        // rethrows the stored failure and yields another unavailable player.
        platform_ = module_->entry().makePlayerPlatform();
      }
      return platform_->createPlayer();
    } catch (const AudioError &error) {
      return audio_module::makeUnavailablePlayer(error.what());
    }
  }

private:
  std::shared_ptr<AudioModule> module_;
  std::shared_ptr<AudioPlayerPlatform> platform_;
};

} // namespace

std::shared_ptr<AudioRecorderPlatform>
makeModuleAudioRecorderPlatform(std::shared_ptr<AudioModule> module,
                                std::shared_ptr<PulseModule> pulse) {
  return std::make_shared<ModuleAudioRecorderPlatform>(std::move(module), std::move(pulse));
}

std::shared_ptr<AudioPlayerPlatform>
makeModuleAudioPlayerPlatform(std::shared_ptr<AudioModule> module) {
  return std::make_shared<ModuleAudioPlayerPlatform>(std::move(module));
}

} // namespace platform
