#pragma once

#include <vector>

namespace lorvo_components {

// The product's glyphs beyond the kit's own, drawn by the kit's icon views once added. Every
// accessor adds the whole set on its first call, so a code point taken from here always draws.
// Main thread only.
namespace lorvo_icons {

enum class Glyph : char32_t {
  sun = 0xF200,
  moon,
  microphone,
  microphoneFilled,
  microphoneOff,
  keyboard,
  personOutline,
  accountCircle,
  email,
  key,
  eye,
  eyeOff,
  lockReset,
  arrowRight,
  plus,
  checkCircle,
  bug,
  chatBubble,
  lightbulb,
  feedback,
  send,
  logout,
  restore,
  accessibility,
  edit,
};

// The code point of `glyph`, with the set added to the kit (`icon(Glyph::sun)`).
char32_t icon(Glyph glyph);

// Every glyph of the set, in declared order.
const std::vector<Glyph> &allGlyphs();

} // namespace lorvo_icons

} // namespace lorvo_components
