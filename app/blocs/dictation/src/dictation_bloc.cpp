/*
 * Gives the pages one dictation object. It builds a DictationRecordingController from its own
 * dependencies and forwards start and stop to it. It keeps the selected input device id in step
 * with the settings and publishes the list of input devices. Its coroutines copy the controller
 * pointer and a LifetimeRef before awaiting, so work that ends after the bloc is gone touches
 * nothing of it.
 */
#include "blocs/dictation/dictation_bloc.h"

#include "dictation_logging.h"
#include "runtime/tasks.h"

namespace lorvo_app {

// The controller created here does all the recording work, with the same settings, backend, store
// and database the bloc receives.
DictationBloc::DictationBloc(std::shared_ptr<lorvo_db::AppDatabase> database,
                             lorvo_db::AppSession session,
                             std::shared_ptr<lorvo_db::AppSettingsBloc> settingsBloc,
                             std::shared_ptr<lorvo_server::LorvoBackendBloc> backendBloc,
                             std::shared_ptr<lorvo_db::RecordingFileStore> fileStore,
                             std::shared_ptr<DictationToasts> toasts,
                             DictationEnvironment environment)
    : database_(database), session_(session), settingsBloc_(settingsBloc), fileStore_(fileStore),
      toasts_(std::move(toasts)), controller_(std::make_shared<DictationRecordingController>(
                                      std::move(database), std::move(session), settingsBloc,
                                      std::move(backendBloc), std::move(fileStore), toasts_,
                                      std::move(environment))) {
  settingsBloc_->appSettings.listen(lifetime_,
                                    [this](const std::optional<lorvo_db::AppSettings> &settings) {
                                      // Settings that are not loaded yet arrive as nullopt and
                                      // change nothing.
                                      if (!settings) {
                                        return;
                                      }
                                      // Each loaded settings value republishes the device id, so
                                      // selectedInputDevice() follows every settings change.
                                      selectedInputDeviceId.add(settings->inputDeviceId);
                                      controller_->preWarmAudioInput(selectedInputDevice());
                                    });
  // Not awaited: until the list arrives, selectedInputDevice() returns nullopt and a start uses
  // the system default.
  runtime::fireAndForget(reloadInputDevices(), "listing the audio input devices");
}

QCoro::Task<> DictationBloc::startRecording() {
  // Only the recorder's flag is checked here; the controller refuses starts in its busy phases on
  // its own.
  if (controller_->dictationController().isRecording.value()) {
    qCInfo(lcDictation).noquote() << "Recording already in progress, cannot start a new one";
    co_return;
  }
  // The local copy keeps the controller alive until its start has finished, even if the bloc is
  // destroyed meanwhile.
  auto controller = controller_;
  auto starting =
      controller->startRecording(lorvo_db::RecordingId::generate(), selectedInputDevice());
  co_await std::move(starting);
}

QCoro::Task<> DictationBloc::stopRecording(bool isKeyUpEvent) {
  const runtime::LifetimeRef owner = lifetime_;
  auto controller = controller_;
  auto stopping = controller->stopRecording(isKeyUpEvent);
  co_await std::move(stopping);
  // Scrolling uses the bloc's scroll controllers, so it only happens while the bloc lives.
  if (owner.alive()) {
    scrollToBottom();
  }
}

void DictationBloc::scrollToBottom() {
  // Offset 0 is where the newest entry shows; a list with no attached view is skipped.
  for (ScrollController *list : {&homeListScrollController, &historyListScrollController}) {
    if (list->hasClients()) {
      list->animateTo(0, kScrollDuration);
    }
  }
}

QCoro::Task<> DictationBloc::reloadInputDevices() {
  const runtime::LifetimeRef owner = lifetime_;
  auto listing = controller_->dictationController().recorder().listInputDevices();
  std::vector<platform::AudioInputDevice> devices = co_await std::move(listing);
  if (owner.alive()) {
    inputDevices.add(std::move(devices));
  }
}

// Nullopt stands for the system default: no id selected, no devices listed, or an id that matches
// no listed device. With the list built-in and headset, the id "headset" gives the headset and
// "unplugged" gives nullopt.
std::optional<platform::AudioInputDevice> DictationBloc::selectedInputDevice() const {
  const auto &id = selectedInputDeviceId.value();
  const auto &devices = inputDevices.value();
  if (!id || devices.empty()) {
    return std::nullopt;
  }
  for (const auto &device : devices) {
    if (device.id == id->toStdString()) {
      return device;
    }
  }
  return std::nullopt;
}

} // namespace lorvo_app
