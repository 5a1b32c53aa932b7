#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace zorpa_components {

// The kit's icon set. Icons are addressed by code point, like the glyphs of an icon font, and
// drawn as vector shapes by the kit itself.
namespace icons {
// The four toast symbols keep the code points that toasts are specified with.
inline constexpr char32_t success = 61447;
inline constexpr char32_t info = 60638;
inline constexpr char32_t warning = 60177;
inline constexpr char32_t error = 60083;
// The kit's own glyphs.
inline constexpr char32_t close = 0xF100;
inline constexpr char32_t chevronRight = 0xF101;
inline constexpr char32_t chevronLeft = 0xF102;
inline constexpr char32_t check = 0xF103;
inline constexpr char32_t deleteOutline = 0xF104;
inline constexpr char32_t alertCircle = 0xF105;
inline constexpr char32_t refresh = 0xF106;
inline constexpr char32_t copy = 0xF107;

// Whether the kit has a drawing for `codePoint` (its own or an added one); others are drawn as
// an outlined square.
bool isKnown(char32_t codePoint);

// Draws an added glyph on the 24-unit grid; the painter comes with a round 2-unit pen of the
// icon colour and no brush.
using GlyphPainter = std::function<void(QPainter &painter, const QColor &color)>;
// Adds a glyph for `codePoint` to the set, so that every kit view (buttons, chips, header
// actions) can show it. The kit's own code points cannot be replaced (std::invalid_argument);
// adding an added one again replaces it. Main thread only.
void addGlyph(char32_t codePoint, GlyphPainter painter);
// Draws the glyph centred in `box` (the box's smaller side is the icon size).
void paint(QPainter &painter, const QRectF &box, char32_t codePoint, const QColor &color);
} // namespace icons

// A square view showing one glyph. Without an explicit colour it is white on a dark theme and
// black on a light one.
class Icon : public QWidget {
  Q_OBJECT
public:
  explicit Icon(char32_t codePoint, int size = 24, std::optional<QColor> color = std::nullopt,
                QWidget *parent = nullptr);

  char32_t codePoint() const { return codePoint_; }
  int iconSize() const { return size_; }
  void setIconSize(int size);
  // The colour the icon is drawn in (explicit, or the one its theme gives).
  QColor color() const;
  void setColor(std::optional<QColor> color);

  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  char32_t codePoint_;
  int size_;
  std::optional<QColor> color_;
};

} // namespace zorpa_components
