#pragma once

#include "engine/value.h"

namespace typefill {

// The arguments of a call as a map from text keys to values; nullptr when they are missing, are
// not a map, or have a key that is not a text.
const engine::ValueMap *textKeyedMap(const engine::Value &arguments);

} // namespace typefill
