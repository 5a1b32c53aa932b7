/*
 * Tests that each glyph in the program's icon list is registered with the kit and paints its own
 * distinct picture, and that the kit refuses to replace its own glyphs. Each check renders a code
 * point black into a 48x48 image and compares raw pixel bytes.
 */
#include "lorvo_components/lorvo_icons.h"

#include "zorpa_components/icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>

#include <stdexcept>

namespace {

using lorvo_components::lorvo_icons::allGlyphs;
using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;

// Starts from a fully transparent image, so only what the kit paints differs between renders.
QImage render(char32_t codePoint) {
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  zorpa_components::icons::paint(painter, QRectF(0, 0, 48, 48), codePoint, Qt::black);
  painter.end();
  return image;
}

// Byte-for-byte pixel data: two renders compare equal only when every pixel matches.
QByteArray bytesOf(const QImage &image) {
  return QByteArray(reinterpret_cast<const char *>(image.constBits()),
                    static_cast<int>(image.sizeInBytes()));
}

TEST(LorvoIcons, EveryGlyphIsKnownAndDrawsItsOwnShapeNotTheFallbackSquare) {
  // An unknown code point shows the kit's fallback square.
  const QByteArray fallback = bytesOf(render(0xF2FF));
  QSet<QByteArray> drawings;
  for (Glyph glyph : allGlyphs()) {
    const char32_t codePoint = icon(glyph);
    SCOPED_TRACE(static_cast<int>(codePoint));
    EXPECT_TRUE(zorpa_components::icons::isKnown(codePoint));
    const QByteArray drawing = bytesOf(render(codePoint));
    EXPECT_NE(drawing, fallback);
    EXPECT_NE(drawing, bytesOf(render(0xF2FE))) << "draws nothing of its own";
    drawings.insert(drawing);
  }
  // Equal drawings collapse in the set, so a smaller count means two glyphs render identically.
  EXPECT_EQ(drawings.size(), static_cast<qsizetype>(allGlyphs().size())) << "two glyphs look alike";
}

TEST(LorvoIcons, TheKitsOwnGlyphsCannotBeReplaced) {
  const QByteArray check = bytesOf(render(zorpa_components::icons::check));
  EXPECT_THROW(zorpa_components::icons::addGlyph(zorpa_components::icons::check,
                                                 [](QPainter &, const QColor &) {}),
               std::invalid_argument);
  // The rejected registration must leave the existing drawing untouched.
  EXPECT_EQ(bytesOf(render(zorpa_components::icons::check)), check);
}

} // namespace
