/*
 * Implements the shared page parts: colour lookups that read the brightness from a widget context,
 * labels styled through TextStyle, a trailing label that sizes itself to its wrapped text, and
 * plain layout boxes. Each layout helper creates a new QWidget with a box layout and reparents the
 * given children into it, so the caller needs to keep only the returned box. The layouts have zero
 * margins, except column, which takes its margins as an argument.
 */
#include "screens/common/screen_parts.h"

#include "lorvo_components/lorvo_colors.h"

#include "zorpa_components/colors.h"
#include "zorpa_components/kit_context.h"

#include "zorpa_modals/progress_indicator.h"

#include "zorpa_components/themes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lorvo_app::screen_parts {

namespace colors = zorpa_components::colors;

PageBackground::PageBackground(QWidget *parent) : QWidget(parent) {}

// The brightness is read on every paint, so after a theme change the fill follows on the next
// repaint.
void PageBackground::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const auto brightness = zorpa_components::ComponentsContextExtension::brightness(this);
  painter.fillRect(
      rect(),
      zorpa_components::ThemeSet::forBrightness(brightness).cupertino->scaffoldBackgroundColor);
}

QColor accentBlue() {
  return colors::blue500;
}

QColor accentFill(const QWidget *context) {
  return lorvo_components::accentFill(
      zorpa_components::ComponentsContextExtension::brightness(context));
}

QColor mutedText(const QWidget *context) {
  return lorvo_components::text_colors::secondary(
      zorpa_components::ComponentsContextExtension::brightness(context));
}

// The style changes only the font. A colour, when set, goes into the palette's WindowText role,
// which QLabel uses to draw its text.
QLabel *label(const QString &text, const zorpa_components::TextStyle &style, QWidget *parent) {
  auto *shown = new QLabel(text, parent);
  shown->setWordWrap(true);
  shown->setFont(style.apply(shown->font()));
  if (style.color) {
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, *style.color);
    shown->setPalette(palette);
  }
  return shown;
}

// paintFollowing receives the secondary-colour function itself rather than one fixed colour.
QLabel *mutedLabel(const QString &text, int pixelSize, QWidget *parent) {
  return lorvo_components::text_colors::paintFollowing(
      label(text, zorpa_components::TextStyle{.pixelSize = pixelSize}, parent),
      &lorvo_components::text_colors::secondary);
}

BoundedTextLabel::BoundedTextLabel(const QString &text, int maxWidth, QWidget *parent)
    : QLabel(text, parent), maxWidth_(maxWidth) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
}

// The width is the whole text's width when that is smaller; otherwise it is the larger of
// maxWidth_ and the longest word. For example, with maxWidth_ 160, a text 240 wide whose longest
// word is 90 gets 160, and one containing a 200-wide word gets 200. The height comes from wrapping
// the text into that width inside a box 100000 high, which in effect leaves the height unbounded.
// Contents margins are then added on each side.
QSize BoundedTextLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Measured in fractions of a pixel and rounded up, with a pixel to spare for the wrapping.
  auto advance = [&metrics](const QString &part) {
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(part))) + 1;
  };
  int longestWord = 0;
  // Words are split at blanks only, the same breaks the word wrap uses, so a single word never has
  // to fit narrower than its own width.
  for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    longestWord = std::max(longestWord, advance(word));
  }
  const int width = std::min(advance(text()), std::max(maxWidth_, longestWord));
  const QRect lines = QFontMetrics(font()).boundingRect(QRect(0, 0, width, 100000),
                                                        Qt::TextWordWrap | Qt::AlignCenter, text());
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(),
          lines.height() + margins.top() + margins.bottom()};
}

QWidget *column(const std::vector<QWidget *> &children, int spacing, QMargins margins,
                QWidget *parent) {
  auto *box = new QWidget(parent);
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  // Null entries are skipped so that callers can pass optional parts inline.
  for (QWidget *child : children) {
    if (child != nullptr) {
      layout->addWidget(child);
    }
  }
  return box;
}

QWidget *row(const std::vector<QWidget *> &children, int spacing, QWidget *parent) {
  auto *box = new QWidget(parent);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget *child : children) {
    if (child != nullptr) {
      layout->addWidget(child, 0, Qt::AlignVCenter);
    }
  }
  return box;
}

QWidget *centred(QWidget *child, QWidget *parent) {
  auto *box = new QWidget(parent);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child, 0, Qt::AlignCenter);
  return box;
}

// The spinner is created without a parent; centred reparents it into the returned box.
QWidget *centredProgress(int size, QWidget *parent) {
  auto *spinner = new zorpa_modals::ProgressIndicator(size);
  spinner->setObjectName(QStringLiteral("progressIndicator"));
  return centred(spinner, parent);
}

} // namespace lorvo_app::screen_parts
