#pragma once

#include <string>
#include <vector>

namespace typefill::unicode {

// The UTF-16 code units of a UTF-8 text (malformed bytes become U+FFFD).
std::u16string toUtf16(const std::string &utf8);

// The user-perceived characters (extended grapheme clusters), each as its UTF-16 units.
std::vector<std::u16string> graphemes(const std::u16string &text);

// The Unicode scalars, each as its one or two UTF-16 units (a lone surrogate stands alone).
std::vector<std::u16string> scalars(const std::u16string &text);

} // namespace typefill::unicode
