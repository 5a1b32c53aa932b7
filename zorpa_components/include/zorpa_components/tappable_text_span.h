#pragma once

#include "zorpa_components/text_style.h"

#include <QLabel>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

namespace zorpa_components {

// A clickable run of text inside a paragraph.
struct TappableTextSpan {
  QString text;
  TextStyle style;
  std::function<void()> onTap;
};

// A run of plain text.
struct PlainTextSpan {
  QString text;
  TextStyle style;
};

using TextSpanPart = std::variant<PlainTextSpan, TappableTextSpan>;

// A paragraph of spans; tappable spans react to a click with their action and show the click
// cursor. Tab moves through the tappable spans and Return activates the focused one.
class TextParagraph : public QLabel {
  Q_OBJECT
public:
  explicit TextParagraph(std::vector<TextSpanPart> spans, QWidget *parent = nullptr);

  const std::vector<TextSpanPart> &spans() const { return spans_; }
  // Calls the action of the tappable span at `index` of the span list (no-op for plain text).
  void activateSpan(std::size_t index);

  // The rich text that shows `spans`; tappable spans are links "span:<index>".
  static QString toRichText(const std::vector<TextSpanPart> &spans);

private:
  std::vector<TextSpanPart> spans_;
};

} // namespace zorpa_components
