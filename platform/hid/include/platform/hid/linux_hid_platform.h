#pragma once

#include "platform/hid/hid_platform.h"

#include <memory>

namespace platform {

// The HID devices of this machine: libudev enumerates the hidraw subsystem and reports attach
// and detach (a udev monitor read on the main thread); reports come from /dev/hidrawN, element
// values are decoded from the device's report descriptor. A device whose node cannot be opened
// is listed all the same; opening it for input fails with a message naming the node. Without a
// udev monitor (no udev daemon) devices are listed but no attach or detach is reported.
// Created and used on the main thread.
std::shared_ptr<HidPlatform> makeLinuxHidPlatform();

} // namespace platform
