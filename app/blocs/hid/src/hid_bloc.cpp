#include "blocs/hid/hid_bloc.h"

#include "blocs/hid/speech_mike_decoder.h"
#include "blocs/hid/supported_hid_device.h"

#include "lorvo_native_tools/lorvo_native_tools.h"

#include "runtime/tasks.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace lorvo_app {
namespace {

using lorvo_native_tools::UsbHidDeviceInfo;
using lorvo_native_tools::UsbHidDeviceList;

bool containsDevice(const UsbHidDeviceList &list, const UsbHidDeviceInfo &device) {
  return std::any_of(list.begin(), list.end(), [&](const UsbHidDeviceInfo &other) {
    return other.vendorId == device.vendorId && other.productId == device.productId;
  });
}

void sendLight(LedMode mode) {
  runtime::fireAndForget(SpeechMikeDecoder::sendLedCommand(mode), "the microphone light");
}

} // namespace

HidBloc::HidBloc(std::shared_ptr<DictationControl> dictation) : dictation(std::move(dictation)) {
  runtime::fireAndForget(start(lifetime_), "the HID start-up");
}

HidBloc::~HidBloc() = default;

std::vector<std::string> HidBloc::listenedKeys() const {
  std::vector<std::string> keys;
  for (const auto &[key, listen] : subscriptions) {
    keys.push_back(key);
  }
  return keys;
}

QCoro::Task<> HidBloc::start(runtime::LifetimeRef owner) {
  watch_ = lorvo_native_tools::LorvoNativeTools::usbHid().watchDevices();
  watch_->values().listen(lifetime_, [this](const UsbHidDeviceList &list) { onDeviceList(list); });
  try {
    UsbHidDeviceList initial =
        co_await lorvo_native_tools::LorvoNativeTools::usbHid().listDevices();
    if (!owner.alive()) {
      co_return;
    }
    devices.add(initial);
    for (const UsbHidDeviceInfo &device : initial) {
      startListening(device);
    }
  } catch (...) {
    // A failed first list is of no consequence: the watch fills the lists all the same.
  }
  if (!owner.alive()) {
    co_return;
  }
  pressedButtons.listen(lifetime_,
                        [this](const SpeechMikeButtons &buttons) { onButtons(buttons); });
}

void HidBloc::onDeviceList(const UsbHidDeviceList &list) {
  const UsbHidDeviceList previous = devices.value();
  devices.add(list);
  std::map<std::string, bool> connected;
  for (const UsbHidDeviceInfo &device : list) {
    connected[device.key()] = true;
  }
  connectionMap.add(std::move(connected));
  for (const UsbHidDeviceInfo &device : list) {
    if (!containsDevice(previous, device)) {
      connectionEvent.add(HidDeviceConnectionStatus{device, true});
      startListening(device);
    }
  }
  for (const UsbHidDeviceInfo &device : previous) {
    if (!containsDevice(list, device)) {
      connectionEvent.add(HidDeviceConnectionStatus{device, false});
      if (auto listen = subscriptions.find(device.key()); listen != subscriptions.end()) {
        listen->second.subscription.cancel();
        subscriptions.erase(listen);
      }
      decoders.erase(device.key());
    }
  }
}

void HidBloc::startListening(const UsbHidDeviceInfo &device) {
  const std::string key = device.key();
  if (subscriptions.count(key) != 0) {
    return;
  }
  lorvo_native_tools::UsbHidService &usbHid = lorvo_native_tools::LorvoNativeTools::usbHid();
  DeviceListen listen;
  if (SupportedHidDevices::isSupported(device.vendorId, device.productId)) {
    const std::optional<SupportedHidDevice> supported =
        SupportedHidDevices::getDevice(device.vendorId, device.productId);
    std::unique_ptr<HidDeviceDecoder> decoder =
        supported ? HidDeviceDecoderFactory::create(supported->type) : nullptr;
    if (!decoder) {
      return;
    }
    decoders[key] = std::move(decoder);
    std::shared_ptr<lorvo_native_tools::ChannelStream<lorvo_native_tools::UsbHidReportEvent>>
        stream = usbHid.listenReports(device.vendorId, device.productId);
    listen.subscription = stream->values().listen(
        lifetime_, [this, device](const lorvo_native_tools::UsbHidReportEvent &report) {
          onReport(device, report);
        });
    listen.stream = std::move(stream);
  } else {
    std::shared_ptr<lorvo_native_tools::ChannelStream<lorvo_native_tools::UsbHidKeyEvent>> stream =
        usbHid.listen(device.vendorId, device.productId);
    listen.subscription =
        stream->values().listen(lifetime_, [this](const lorvo_native_tools::UsbHidKeyEvent &event) {
          lastElementEvent.add(event);
        });
    listen.stream = std::move(stream);
  }
  subscriptions[key] = std::move(listen);
}

void HidBloc::onReport(const UsbHidDeviceInfo &device,
                       const lorvo_native_tools::UsbHidReportEvent &report) {
  std::cout << "Received HID report from " << device.key()
            << " - Data: " << lorvo_native_tools::formatByteList(report.data) << std::endl;
  auto decoder = decoders.find(device.key());
  if (decoder == decoders.end()) {
    return;
  }
  if (decoder->second->isValidReport(report.data)) {
    pressedButtons.add(decoder->second->decodeButtons(report.data));
  }
}

void HidBloc::onButtons(const SpeechMikeButtons &buttons) {
  SpeechMikeButtons pressed;
  SpeechMikeButtons released;
  std::set_difference(buttons.begin(), buttons.end(), previousButtons.begin(),
                      previousButtons.end(), std::inserter(pressed, pressed.end()));
  std::set_difference(previousButtons.begin(), previousButtons.end(), buttons.begin(),
                      buttons.end(), std::inserter(released, released.end()));
  previousButtons = buttons;

  // The dictation component is held by each call, so that it lives until the call is done.
  if (pressed.count(SpeechMikeButton::record) != 0) {
    sendLight(LedMode::blinkFast);
    recordPressIgnored_ = dictationPause.isPaused();
    if (!recordPressIgnored_ && !dictation->isRecording()) {
      runtime::fireAndForget(
          [](std::shared_ptr<DictationControl> target) -> QCoro::Task<> {
            co_await target->startRecording();
          }(dictation),
          "starting a recording from the microphone button");
    }
  }
  if (released.count(SpeechMikeButton::record) != 0) {
    sendLight(LedMode::off);
    if (!std::exchange(recordPressIgnored_, false) && dictation->isRecording()) {
      runtime::fireAndForget(
          [](std::shared_ptr<DictationControl> target) -> QCoro::Task<> {
            co_await target->stopRecording(true);
          }(dictation),
          "stopping a recording from the microphone button");
    }
  }
}

} // namespace lorvo_app
