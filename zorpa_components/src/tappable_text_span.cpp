/*
 * Renders a paragraph of styled spans as rich text. Each tappable span becomes a link whose href
 * carries the span's index. Clicking or keyboard-activating a link looks the index up again and
 * runs that span's onTap; plain spans are only styled.
 */
#include "zorpa_components/tappable_text_span.h"

namespace zorpa_components {

TextParagraph::TextParagraph(std::vector<TextSpanPart> spans, QWidget *parent)
    : QLabel(parent), spans_(std::move(spans)) {
  setObjectName(QStringLiteral("textParagraph"));
  setWordWrap(true);
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Links are handled only through linkActivated and are never opened.
  setOpenExternalLinks(false);
  setText(toRichText(spans_));
  connect(this, &QLabel::linkActivated, this, [this](const QString &link) {
    if (link.startsWith(QLatin1String("span:"))) {
      // mid(5) drops the "span:" prefix, so "span:3" gives 3. A string that does not parse gives
      // 0.
      activateSpan(link.mid(5).toULongLong());
    }
  });
}

void TextParagraph::activateSpan(std::size_t index) {
  if (index >= spans_.size()) {
    return;
  }
  if (const auto *span = std::get_if<TappableTextSpan>(&spans_[index]); span && span->onTap) {
    // The function is copied first, so the call does not depend on the span staying in place.
    const std::function<void()> onTap = span->onTap;
    onTap();
  }
}

QString TextParagraph::toRichText(const std::vector<TextSpanPart> &spans) {
  QString html;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (const auto *plain = std::get_if<PlainTextSpan>(&spans[i])) {
      html += QStringLiteral("<span style=\"%1\">%2</span>")
                  .arg(plain->style.toCss(), plain->text.toHtmlEscaped());
    } else {
      const auto &tappable = std::get<TappableTextSpan>(spans[i]);
      // The href holds i, the span's position in spans, which activateSpan relies on; the text is
      // HTML-escaped.
      html += QStringLiteral("<a href=\"span:%1\" style=\"%2\">%3</a>")
                  .arg(i)
                  .arg(tappable.style.toCss(), tappable.text.toHtmlEscaped());
    }
  }
  return html;
}

} // namespace zorpa_components
