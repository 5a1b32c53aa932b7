#include "chordwatch/models/physical_key.h"

#include "chordwatch/utils/physical_keyboard_helper.h"

#include <cstdio>

namespace chordwatch {

std::string PhysicalKey::toString() const {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", usage);
  std::string text = std::string("PhysicalKey(") + hex;
  const std::string_view name = PhysicalKeyboardHelper::nameOf(*this);
  if (!name.empty()) {
    text += ' ';
    text += name;
  }
  return text + ")";
}

} // namespace chordwatch
