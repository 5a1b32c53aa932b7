#pragma once

#include "lorvo_db/app_settings.h"

#include <cstdint>
#include <string>

namespace lorvo_app {

using lorvo_db::LogicalKeyId;

// Key ids of the hotkey setting. A printable key has the code point of its unshifted character
// (letters in lower case); a named key has kNamedKeyPlane plus its number; a key that exists
// twice (left and right modifiers, keypad keys) has kSidedKeyPlane plus its number. The either-
// side modifier keys, which only the display knows, have kEitherSideKeyPlane plus the number of
// their left key.
namespace logical_keys {
inline constexpr LogicalKeyId kNamedKeyPlane = 0x100000000;
inline constexpr LogicalKeyId kSidedKeyPlane = 0x200000000;
inline constexpr LogicalKeyId kEitherSideKeyPlane = 0x300000000;

inline constexpr LogicalKeyId kControlLeft = 0x200000100;
inline constexpr LogicalKeyId kControlRight = 0x200000101;
inline constexpr LogicalKeyId kShiftLeft = 0x200000102;
inline constexpr LogicalKeyId kShiftRight = 0x200000103;
inline constexpr LogicalKeyId kAltLeft = 0x200000104;
inline constexpr LogicalKeyId kAltRight = 0x200000105;
inline constexpr LogicalKeyId kMetaLeft = 0x200000106;
inline constexpr LogicalKeyId kMetaRight = 0x200000107;
inline constexpr LogicalKeyId kControl = 0x300000100;
inline constexpr LogicalKeyId kShift = 0x300000102;
inline constexpr LogicalKeyId kAlt = 0x300000104;
inline constexpr LogicalKeyId kMeta = 0x300000106;

inline constexpr LogicalKeyId kEscape = 0x10000001b;
inline constexpr LogicalKeyId kF1 = 0x100000801;
inline constexpr LogicalKeyId kMediaRecord = 0x100000d30;
} // namespace logical_keys

// The macOS virtual key code of a key of the hotkey setting; −1 for a key outside the table of
// 100 keys. The media Record key gives 79, the code of F18.
int macOSKeyCodeFromLogicalKey(LogicalKeyId key);

// The English label of a key: its character in upper case for a printable key, its name for a
// named, sided or keypad key ("Escape", "Arrow Up", "Numpad 5", "F1"); empty when it has none.
std::string logicalKeyLabel(LogicalKeyId key);

} // namespace lorvo_app
