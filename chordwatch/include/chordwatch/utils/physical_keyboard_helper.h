#pragma once

#include "chordwatch/models/physical_key.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace chordwatch {

// The physical keys of macOS virtual key codes (the codes of the hotkey channel).
class PhysicalKeyboardHelper {
public:
  PhysicalKeyboardHelper() = delete;

  // The key at the position of `keyCode`; nothing for a code without a key (52, say, or any
  // code outside 0 to 126 that names none).
  static std::optional<PhysicalKey> fromPlatformKeyCode(std::int64_t keyCode);

  // The English name of a key of the table ("Meta Right"); empty for other usages.
  static std::string_view nameOf(PhysicalKey key);
};

} // namespace chordwatch
