#pragma once

#include "blocs/hid/dictation_control.h"
#include "blocs/hid/hid_device_connection_status.h"
#include "blocs/hid/hid_device_decoder.h"
#include "blocs/hid/speech_mike_button.h"

#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "runtime/lifetime.h"
#include "runtime/subscription.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"
#include "zorpa_utils/pause.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_app {

// Follows the HID devices of the machine and turns the record button of the supported
// dictation microphone into start and stop of dictation, with the microphone's light blinking
// while the button is held. Devices are keyed "<vendorId>:<productId>"; the supported one is
// read through its raw reports, every other one through its element values, which are only
// published. While `dictationPause` is held, a press of the record button starts nothing and
// its release stops nothing; the buttons and the light follow the device as always. The start-up
// (device watch, first device list, button handling) runs without being waited for. Dropping the component ends its watch, its device listens and its button handling.
// Main thread only.
class HidBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(HidBloc)

  explicit HidBloc(std::shared_ptr<DictationControl> dictation);
  ~HidBloc() override;
  HidBloc(const HidBloc &) = delete;
  HidBloc &operator=(const HidBloc &) = delete;

  zorpa_utils::DataSubject<lorvo_native_tools::UsbHidDeviceList> devices{{}};
  zorpa_utils::DataSubject<std::optional<lorvo_native_tools::UsbHidKeyEvent>> lastElementEvent{
      std::nullopt};
  zorpa_utils::DataSubject<SpeechMikeButtons> pressedButtons{{}};
  zorpa_utils::DataSubject<std::optional<HidDeviceConnectionStatus>> connectionEvent{std::nullopt};
  // true under the key of every attached device.
  zorpa_utils::DataSubject<std::map<std::string, bool>> connectionMap{{}};

  zorpa_utils::Pause dictationPause;

  // The device keys listened to now.
  std::vector<std::string> listenedKeys() const;

private:
  // One device's listen: its channel stream and the subscription to it.
  struct DeviceListen {
    std::shared_ptr<void> stream;
    runtime::Subscription subscription;
  };

  QCoro::Task<> start(runtime::LifetimeRef owner);
  void onDeviceList(const lorvo_native_tools::UsbHidDeviceList &list);
  void startListening(const lorvo_native_tools::UsbHidDeviceInfo &device);
  void onReport(const lorvo_native_tools::UsbHidDeviceInfo &device,
                const lorvo_native_tools::UsbHidReportEvent &report);
  void onButtons(const SpeechMikeButtons &buttons);

  std::shared_ptr<DictationControl> dictation;
  std::map<std::string, std::unique_ptr<HidDeviceDecoder>> decoders;
  std::map<std::string, DeviceListen> subscriptions;
  SpeechMikeButtons previousButtons;
  // The record press before the next release came while paused.
  bool recordPressIgnored_ = false;
  std::unique_ptr<lorvo_native_tools::ChannelStream<lorvo_native_tools::UsbHidDeviceList>> watch_;
  // Declared last: every listen, of the holders and of the streams, ends first.
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
