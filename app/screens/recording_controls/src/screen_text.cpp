/*
 * Builds labels that show their text exactly as given, at a set pixel size and weight. A colour,
 * when given, is set for both the WindowText and the Text roles of the palette. foregroundLabel
 * picks white or black from the brightness the context shows now. It then keeps both roles up to
 * date as the followed brightness changes.
 */
#include "screens/recording_controls/screen_text.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/kit_context.h"

#include <QPalette>

namespace lorvo_app {

QLabel *plainLabel(const QString &text, int pixelSize, std::optional<QColor> color,
                   QFont::Weight weight, QWidget *parent) {
  auto *label = new QLabel(parent);
  // Transcripts may hold markup-like text ("<b>", "&amp;"); it is shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  // Without a colour, the label keeps the palette it inherits from its parent.
  if (color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, *color);
    palette.setColor(QPalette::Text, *color);
    label->setPalette(palette);
  }
  return label;
}

QColor plainForeground(zorpa_components::Brightness brightness) {
  // Every brightness other than dark gets black text.
  return brightness == zorpa_components::Brightness::dark ? QColor(Qt::white) : QColor(Qt::black);
}

QLabel *foregroundLabel(const QString &text, int pixelSize, const QWidget *context,
                        QFont::Weight weight) {
  const auto shown = zorpa_components::ComponentsContextExtension::brightness(context);
  // The starting colour comes from the same brightness value that is handed to followBrightness
  // below, so the first paint and the follower agree.
  auto *label = plainLabel(text, pixelSize, plainForeground(shown), weight);
  zorpa_components::followBrightness(label, shown, [label](zorpa_components::Brightness now) {
    QPalette palette = label->palette();
    // Both roles are set again on each change, as in plainLabel, so the text colour does not
    // depend on which role the style reads.
    palette.setColor(QPalette::WindowText, plainForeground(now));
    palette.setColor(QPalette::Text, plainForeground(now));
    label->setPalette(palette);
  });
  return label;
}

} // namespace lorvo_app
