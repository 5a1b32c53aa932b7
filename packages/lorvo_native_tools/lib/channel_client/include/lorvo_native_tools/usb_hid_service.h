#pragma once

#include "lorvo_native_tools/lorvo_native_tools_platform.h"

namespace lorvo_native_tools {

// HID devices, through the current LorvoNativeToolsPlatform. No state.
class UsbHidService {
public:
  // The supported dictation microphone and the interface that takes its light commands.
  static constexpr std::int64_t kMicrophoneVendorId = 2321;
  static constexpr std::int64_t kMicrophoneProductId = 3100;
  static constexpr std::int64_t kMicrophoneInterface = 4;

  // Sends one output report to the dictation microphone; the host's answer.
  QCoro::Task<bool> sendData(std::vector<std::int64_t> data) const;
  std::unique_ptr<ChannelStream<UsbHidKeyEvent>> listen(std::int64_t vendorId,
                                                        std::int64_t productId) const;
  std::unique_ptr<ChannelStream<UsbHidReportEvent>> listenReports(std::int64_t vendorId,
                                                                  std::int64_t productId) const;
  QCoro::Task<UsbHidDeviceList> listDevices() const;
  std::unique_ptr<ChannelStream<UsbHidDeviceList>> watchDevices() const;
};

} // namespace lorvo_native_tools
