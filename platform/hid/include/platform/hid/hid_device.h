#pragma once

#include "platform/hid/hid_element.h"
#include "platform/hid/hid_properties.h"

#include "engine/stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The step of an operation on a device that failed.
enum class HidStep { Open, Send };

// The outcome of opening a device or sending to it. On failure `code` is negative (on Linux
// the negated errno) and `message` names the device node and, where it helps, what to do.
struct HidStatus {
  bool ok = true;
  HidStep step = HidStep::Open;
  std::int32_t code = 0;
  std::string message;

  static HidStatus success() { return {}; }
  static HidStatus failure(HidStep step, std::int32_t code, std::string message) {
    return {false, step, code, std::move(message)};
  }
};

// The bytes of one input report as the device sent it (its report ID first when it has one).
struct HidInputReport {
  std::vector<std::uint8_t> data;
};

// A device that stopped delivering while it stays attached. `message` names its node and why.
struct HidInputEnd {
  std::string message;
};

// A device opened for input. Its streams carry the device's input reports and the element
// values decoded from them, from the open until the session is destroyed or the device goes.
// Destroying the session closes the device. Main thread only.
class HidInputSession {
public:
  virtual ~HidInputSession() = default;
  virtual engine::Stream<HidInputReport> &reports() = 0;
  virtual engine::Stream<HidElementValue> &values() = 0;
  // Carries one value when the device stops delivering without going away (it still answers
  // an open): nothing more comes from this session. A device that is unplugged ends its
  // session without a value here; the system reports its detach.
  virtual engine::Stream<HidInputEnd> &ended() = 0;
  // Why the device's element values cannot be decoded (a report descriptor that cannot be read,
  // is malformed or asks for too much work per report); nullopt when they can. Reports arrive
  // either way.
  virtual std::optional<std::string> descriptorError() const { return std::nullopt; }
};

// One attached HID device. The object stands for the device from its attach to its detach;
// a device that comes back is a new object. Main thread only.
class HidDevice {
public:
  virtual ~HidDevice() = default;

  virtual HidProperties properties() const = 0;
  // The system's name of the device for messages ("/dev/hidraw3").
  virtual std::string node() const = 0;

  // Opens the device for input. On failure returns nullptr and says why in `status`.
  virtual std::unique_ptr<HidInputSession> openInput(HidStatus &status) = 0;

  // Sends one output report with report ID `reportId`. `report` is the report as the device
  // takes it: for a device with numbered reports its first byte is the report ID. Opens the
  // device for the send and closes it again.
  virtual HidStatus sendOutputReport(std::uint8_t reportId,
                                     std::span<const std::uint8_t> report) = 0;
};

} // namespace platform
