#pragma once

#include <QColor>
#include <QFont>

#include <optional>

namespace zorpa_components {

// The parts of a text's look that kit views set; unset parts follow the surrounding text.
struct TextStyle {
  std::optional<int> pixelSize;
  std::optional<QFont::Weight> weight;
  std::optional<QColor> color;
  bool underline = false;
  bool operator==(const TextStyle &) const = default;

  // `base` with this style applied.
  QFont apply(QFont base) const;
  // The style as CSS declarations for rich text.
  QString toCss() const;
};

} // namespace zorpa_components
