#pragma once

#include "platform/hid/hid_device.h"

#include "engine/stream.h"

#include <memory>
#include <vector>

namespace platform {

// A device that came (attached) or went.
struct HidDeviceChange {
  std::shared_ptr<HidDevice> device;
  bool attached = false;
};

// The HID devices of the machine, whatever their transport. Main thread only; the streams
// deliver on the main thread.
class HidPlatform {
public:
  virtual ~HidPlatform() = default;

  // Every device attached now, in the system's enumeration order.
  virtual std::vector<std::shared_ptr<HidDevice>> devices() = 0;
  // Attach and detach from the moment of listening. A detach names the object that the
  // attach (or `devices`) gave.
  virtual engine::Stream<HidDeviceChange> &deviceChanges() = 0;
};

} // namespace platform
