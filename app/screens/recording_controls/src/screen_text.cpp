#include "screens/recording_controls/screen_text.h"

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
  if (color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, *color);
    palette.setColor(QPalette::Text, *color);
    label->setPalette(palette);
  }
  return label;
}

} // namespace lorvo_app
