#pragma once

#include "typefill_native/delivery_platform.h"

#include "platform/target_program/target_program.h"

namespace typefill {

// Posts the keys that paste in the program in front (the modifiers and the key down, then up)
// through a new event source. Returns nullptr when the events were posted, otherwise the log line
// that names what could not be created.
const char *postPasteKeys(const DeliveryPlatform &platform, platform::PasteKeys keys);

} // namespace typefill
