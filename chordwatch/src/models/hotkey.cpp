#include "chordwatch/models/hotkey.h"

#include <algorithm>

namespace chordwatch {

bool Hotkey::isActive(const PhysicalKeySet &pressed) const {
  return std::includes(pressed.begin(), pressed.end(), keys.begin(), keys.end());
}

bool Hotkey::containsPhysicalKey(PhysicalKey key) const {
  return keys.contains(key);
}

} // namespace chordwatch
