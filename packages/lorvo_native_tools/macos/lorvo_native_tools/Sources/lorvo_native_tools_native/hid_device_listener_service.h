#pragma once

#include "platform/hid/hid_platform.h"

#include "engine/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_native_tools {

// The host's access to HID devices. One instance serves one purpose at a time: element values
// of the devices matching a vendor and product (`startListening`), their raw input reports
// (`startListeningForReports`), or attach and detach (`startMonitoring`); `stop` ends whichever
// runs. Like a HID manager, a start covers the devices attached at that moment (reported on a
// later turn of the event loop) and every matching device attached later. `listDevices`,
// `isDeviceConnected` and `sendData` use no state of the instance.
//
// A matching device that cannot be opened delivers nothing, and neither do the element values
// of one whose report descriptor cannot be used (its reports still flow). Either is said in one
// log line that names the device node (for a refused access, where the udev rule is
// described), once per device while it stays attached, whichever instance meets it.
//
// Main thread only; every handler is called on the main thread, never inside the start. A
// handler may stop or restart the instance but must not destroy it. The owner stops an instance
// before dropping it; destroying one ends its deliveries all the same.
class HidDeviceListenerService {
public:
  using KeyHandler = std::function<void(std::uint32_t usage, std::uint32_t usagePage,
                                        std::int32_t value, const engine::ValueMap &info)>;
  using ReportHandler = std::function<void(const std::vector<std::uint8_t> &bytes)>;
  using ConnectionHandler =
      std::function<void(std::int64_t vendorId, std::int64_t productId, bool connected)>;
  // A matching device stopped delivering while it stays attached; the message names its node
  // and why. The start has ended (the instance is stopped) when the handler runs.
  using EndHandler = std::function<void(const std::string &message)>;

  // Without a HID system every start delivers nothing and the device set is empty.
  explicit HidDeviceListenerService(std::shared_ptr<platform::HidPlatform> system);
  ~HidDeviceListenerService();
  HidDeviceListenerService(const HidDeviceListenerService &) = delete;
  HidDeviceListenerService &operator=(const HidDeviceListenerService &) = delete;

  void startListening(std::int64_t vendorId, std::int64_t productId, KeyHandler handler,
                      EndHandler onEnd = {});
  void startListeningForReports(std::int64_t vendorId, std::int64_t productId,
                                ReportHandler handler, EndHandler onEnd = {});
  void startMonitoring(std::optional<std::int64_t> vendorId, std::optional<std::int64_t> productId,
                       ConnectionHandler handler);
  // Ends the running start and drops every handler; harmless when stopped.
  void stop();
  bool isRunning() const { return manager != nullptr; }

  // One device map per attached HID device, in the system's order.
  engine::ValueList listDevices() const;
  bool isDeviceConnected(std::int64_t vendorId, std::int64_t productId) const;
  // Sends `data` as one output report with report ID 2 to a matching device: the one with the
  // interface number when one is given and a device has it, else the first. Prints its
  // progress to standard output. True when the device took the report.
  bool sendData(std::int64_t vendorId, std::int64_t productId,
                std::optional<std::int64_t> interfaceNumber, const std::vector<std::uint8_t> &data);

  // The device map of one device's properties.
  static engine::ValueMap extractDeviceInfo(const platform::HidProperties &properties);
  // The element information map of one element value.
  static engine::ValueMap elementInfo(const platform::HidElementValue &value);
  static std::int32_t clampToInt32(std::int64_t value);

private:
  enum class Kind { Values, Reports, Monitoring };
  struct Manager;

  void start(Kind kind, platform::HidMatching matching);
  void deviceMatched(Manager &manager, const std::shared_ptr<platform::HidDevice> &device);
  void deviceRemoved(Manager &manager, const std::shared_ptr<platform::HidDevice> &device);
  void deviceFellSilent(const std::string &message);

  std::shared_ptr<platform::HidPlatform> system;
  std::shared_ptr<Manager> manager;
  KeyHandler keyHandler;
  ReportHandler reportHandler;
  ConnectionHandler connHandler;
  EndHandler endHandler;
};

} // namespace lorvo_native_tools
