#pragma once

#include "typefill_native/delivery_platform.h"

namespace typefill {

// Posts Command+V (key down, then key up) through a new event source. Returns nullptr when both
// events were posted, otherwise the log line that names what could not be created.
const char *postCommandV(const DeliveryPlatform &platform);

} // namespace typefill
