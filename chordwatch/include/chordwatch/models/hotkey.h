#pragma once

#include "chordwatch/models/physical_key.h"

#include <set>

namespace chordwatch {

using PhysicalKeySet = std::set<PhysicalKey>;

// A key combination: it is active while every one of its keys is held.
struct Hotkey {
  PhysicalKeySet keys;

  // Whether every key of the combination is in `pressed` (true for an empty combination).
  bool isActive(const PhysicalKeySet &pressed) const;
  bool containsPhysicalKey(PhysicalKey key) const;

  bool operator==(const Hotkey &) const = default;
};

enum class HotkeyStatusType { pressed, released };

} // namespace chordwatch
