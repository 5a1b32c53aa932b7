#pragma once

#include "engine/codec.h"
#include "engine/value.h"

#include <ostream>

namespace engine {

// Readable values in test failures.
inline void PrintTo(const Value &value, std::ostream *out) {
  *out << value.debugString();
}

} // namespace engine
