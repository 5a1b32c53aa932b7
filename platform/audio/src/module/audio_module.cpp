#include "platform/audio/audio_module.h"

#include "audio_module_entry.h"
#include "deferred_audio_recorder.h"
#include "unavailable_audio.h"

#include "../linux/pulse_device_list.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcAudioModule, "lorvo.platform.audio.module")

std::string loadFailure(const std::string &reason) {
  return "The audio module could not be loaded: " + reason;
}

} // namespace

AudioModule::AudioModule(std::string path) : path_(std::move(path)) {}

std::string AudioModule::besideExecutable() {
  return (QCoreApplication::applicationDirPath() + QStringLiteral("/liblorvo_audio.so"))
      .toStdString();
}

const audio_module::Entry &AudioModule::entry() {
  if (entry_ != nullptr) {
    return *entry_;
  }
  if (!failure_) {
    // Kept loaded for the rest of the process: the recorders and players it makes run its code.
    void *handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char *error = dlerror();
      failure_ = loadFailure(error != nullptr ? error : path_ + " cannot be opened");
    } else if (auto function = reinterpret_cast<audio_module::EntryFunction>(
                   dlsym(handle, audio_module::kEntryName));
               function == nullptr) {
      failure_ = loadFailure(path_ + " has no entry " + audio_module::kEntryName);
    } else if (const audio_module::Entry *found = function();
               found == nullptr || found->version != audio_module::kVersion) {
      failure_ = loadFailure(
          path_ + " is version " + (found ? std::to_string(found->version) : std::string("none")) +
          ", this Lorvo needs version " + std::to_string(audio_module::kVersion));
    } else {
      entry_ = found;
      qCInfo(lcAudioModule, "Loaded the audio module %s", path_.c_str());
      return *entry_;
    }
    qCWarning(lcAudioModule, "%s", failure_->c_str());
  }
  throw AudioError(*failure_);
}

namespace {

class ModuleAudioRecorderPlatform
    : public AudioRecorderPlatform,
      public std::enable_shared_from_this<ModuleAudioRecorderPlatform> {
public:
  explicit ModuleAudioRecorderPlatform(std::shared_ptr<AudioModule> module)
      : module_(std::move(module)) {}

  // The module is loaded at the recorder's first start, not here: a signed-in start makes its
  // recorder at once.
  std::shared_ptr<AudioRecorder> createRecorder() override {
    std::weak_ptr<ModuleAudioRecorderPlatform> weak = weak_from_this();
    return std::make_shared<audio_module::DeferredAudioRecorder>(
        [weak, module = module_]() -> std::shared_ptr<AudioRecorder> {
          try {
            auto self = weak.lock();
            if (!self) {
              throw AudioError("The audio recorder service has ended");
            }
            if (!self->platform_) {
              self->platform_ = module->entry().makeRecorderPlatform();
            }
            return self->platform_->createRecorder();
          } catch (const AudioError &error) {
            return audio_module::makeUnavailableRecorder(error.what());
          }
        });
  }

  // The devices need only the audio server's client library, which the host has loaded anyway.
  QCoro::Task<std::vector<AudioInputDevice>> listInputDevices() override { return devices_.list(); }

  engine::Stream<std::vector<AudioInputDevice>> &inputDeviceChanges() override {
    return devices_.changes();
  }

private:
  std::shared_ptr<AudioModule> module_;
  std::shared_ptr<AudioRecorderPlatform> platform_;
  audio_detail::PulseDeviceList devices_{std::nullopt};
};

class ModuleAudioPlayerPlatform : public AudioPlayerPlatform {
public:
  explicit ModuleAudioPlayerPlatform(std::shared_ptr<AudioModule> module)
      : module_(std::move(module)) {}

  std::shared_ptr<AudioPlayer> createPlayer() override {
    try {
      if (!platform_) {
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
makeModuleAudioRecorderPlatform(std::shared_ptr<AudioModule> module) {
  return std::make_shared<ModuleAudioRecorderPlatform>(std::move(module));
}

std::shared_ptr<AudioPlayerPlatform>
makeModuleAudioPlayerPlatform(std::shared_ptr<AudioModule> module) {
  return std::make_shared<ModuleAudioPlayerPlatform>(std::move(module));
}

} // namespace platform
