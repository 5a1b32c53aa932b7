#pragma once

#include "typefill_native/delivery_platform.h"

#include <memory>

namespace typefill_x11 {

// The delivery services of the test display, as the host's backend table makes them on Linux:
// XTest typing, the X11 clipboard and PRIMARY selection, the focused window's class, the X11
// accessibility check and /proc, on the Qt event loop
// and the steady clock. The log is a simulated one, so that tests read what a delivery logs.
std::shared_ptr<typefill::DeliveryPlatform> x11DeliveryPlatform();

} // namespace typefill_x11
