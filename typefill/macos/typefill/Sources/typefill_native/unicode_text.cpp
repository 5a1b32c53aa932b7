/*
 * Converts UTF-8 text to UTF-16 with Qt and splits UTF-16 text into grapheme clusters or into
 * scalars, each piece kept as its own UTF-16 units.
 */
#include "typefill_native/unicode_text.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace typefill::unicode {

std::u16string toUtf16(const std::string &utf8) {
  const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  // QString's size counts UTF-16 units, so the copy takes every unit, including the pair for each
  // astral character.
  return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
}

std::vector<std::u16string> graphemes(const std::u16string &text) {
  const QString string(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
  std::vector<std::u16string> result;
  qsizetype start = 0;
  for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    if (end > start) {
      result.push_back(text.substr(std::size_t(start), std::size_t(end - start)));
    }
    start = end;
  }
  return result;
}

std::vector<std::u16string> scalars(const std::u16string &text) {
  std::vector<std::u16string> result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A high surrogate counts as a pair only when a low surrogate follows it inside the text. A
    // high surrogate at the very end becomes a one-unit entry of its own.
    const bool pair = QChar::isHighSurrogate(text[i]) && i + 1 < text.size() &&
                      QChar::isLowSurrogate(text[i + 1]);
    result.push_back(text.substr(i, pair ? 2 : 1));
    if (pair) {
      ++i;
    }
  }
  return result;
}

} // namespace typefill::unicode
