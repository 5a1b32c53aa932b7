#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace chordwatch {

// A key position, named by its USB HID usage: the usage page in the upper 16 bits (0x07, the
// keyboard page, for every key but fn) and the usage id in the lower. Hotkeys are matched by
// it, whatever layout the keyboard has. Two physical keys are equal when their usages are.
struct PhysicalKey {
  std::uint32_t usage = 0;

  static constexpr PhysicalKey keyboard(std::uint16_t usageId) {
    return PhysicalKey{0x00070000u | usageId};
  }

  // "PhysicalKey(0x000700e7 Meta Right)"; the name is left out for a usage without one.
  std::string toString() const;

  auto operator<=>(const PhysicalKey &) const = default;
};

// The keys that the application names in code.
namespace physical_keys {
inline constexpr PhysicalKey kKeyA = PhysicalKey::keyboard(0x04);
inline constexpr PhysicalKey kF1 = PhysicalKey::keyboard(0x3A);
inline constexpr PhysicalKey kControlLeft = PhysicalKey::keyboard(0xE0);
inline constexpr PhysicalKey kShiftLeft = PhysicalKey::keyboard(0xE1);
inline constexpr PhysicalKey kAltLeft = PhysicalKey::keyboard(0xE2);
inline constexpr PhysicalKey kMetaLeft = PhysicalKey::keyboard(0xE3);
inline constexpr PhysicalKey kControlRight = PhysicalKey::keyboard(0xE4);
inline constexpr PhysicalKey kShiftRight = PhysicalKey::keyboard(0xE5);
inline constexpr PhysicalKey kAltRight = PhysicalKey::keyboard(0xE6);
// The right Command key of a Mac keyboard, the right Super (Windows) key of a PC keyboard.
inline constexpr PhysicalKey kMetaRight = PhysicalKey::keyboard(0xE7);
// fn has no usage on the keyboard page; Apple keyboards report it on their own page 0xFF.
inline constexpr PhysicalKey kFn = PhysicalKey{0x00FF0003u};
} // namespace physical_keys

} // namespace chordwatch

template <> struct std::hash<chordwatch::PhysicalKey> {
  std::size_t operator()(const chordwatch::PhysicalKey &key) const noexcept {
    return std::hash<std::uint32_t>()(key.usage);
  }
};
