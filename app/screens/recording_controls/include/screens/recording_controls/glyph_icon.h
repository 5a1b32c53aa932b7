#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace lorvo_app {

// The symbols of the recording screens that the kit's icon set does not draw.
enum class Glyph {
  microphone,
  microphoneOff,
  history,
  send,
  download,
  play,
  pause,
  arrowForward,
  autorenew,
  circle,
  cancel,
  check,
};

// Draws `glyph` centred in `box` (its smaller side is the icon size).
void paintGlyph(QPainter &painter, const QRectF &box, Glyph glyph, const QColor &color);

// A square view of one glyph. Without an explicit colour it is white on a dark theme and black
// on a light one.
class GlyphIcon : public QWidget {
  Q_OBJECT
public:
  explicit GlyphIcon(Glyph glyph, int size = 24, std::optional<QColor> color = std::nullopt,
                     QWidget *parent = nullptr);

  Glyph glyph() const { return glyph_; }
  QColor color() const;
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  Glyph glyph_;
  int size_;
  std::optional<QColor> color_;
};

} // namespace lorvo_app
