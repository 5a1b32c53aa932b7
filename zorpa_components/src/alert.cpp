/*
 * Builds a rounded, bordered notice with an icon, a title and an optional subtitle, coloured from
 * the kit theme that the widget's context gives. The constructor lays out the widgets and colours
 * them once. colorsFor maps a style and theme to text, border and background colours, and
 * currentColors looks the theme up for this widget. The labels and icon are recoloured by
 * refreshTextColors on palette or parent changes and on showing, so they follow the context after
 * the widget is moved. paintEvent reads the colours afresh on every paint.
 */
#include "zorpa_components/alert.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/tappable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zorpa_components {

namespace {
constexpr int kIconSize = 18;
}

Alert::Alert(QString title, std::optional<QString> subtitle, AlertStyle style, QWidget *parent)
    : QWidget(parent), style_(style) {
  setObjectName(QStringLiteral("alert"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->setSpacing(10);
  auto *icon = new Icon(icons::alertCircle, kIconSize);
  icon->setObjectName(QStringLiteral("alertIcon"));
  // Top alignment keeps the icon level with the first line when the title wraps onto several.
  layout->addWidget(icon, 0, Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(title);
  title_->setObjectName(QStringLiteral("alertTitle"));
  title_->setWordWrap(true);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(15);
  titleFont.setWeight(QFont::Medium);
  title_->setFont(titleFont);
  texts->addWidget(title_);
  // Without a subtitle no second label is built, and refreshTextColors skips subtitle_ when it is
  // null.
  if (subtitle) {
    subtitle_ = new QLabel(*subtitle);
    subtitle_->setObjectName(QStringLiteral("alertSubtitle"));
    subtitle_->setWordWrap(true);
    QFont subtitleFont = subtitle_->font();
    subtitleFont.setPixelSize(14);
    subtitle_->setFont(subtitleFont);
    texts->addWidget(subtitle_);
  }
  // Stretch 1 gives the text column all spare width, so long text wraps instead of widening the
  // icon's cell.
  layout->addLayout(texts, 1);
  // Colours the labels before the first show, from whatever context the parent gives at
  // construction.
  refreshTextColors();
}

AlertColors Alert::colorsFor(AlertStyle style, const DesignKitTheme &theme) {
  if (style == AlertStyle::destructive) {
    // The destructive fill colours are too light (light theme) or too dark (dark theme) for
    // text on the page: the text takes a red of the same family that reads at 4.5:1.
    const QColor text =
        theme.brightness == Brightness::light ? colors::argb(0xFFB91C1C) : colors::argb(0xFFF87171);
    // Fields are text, border, background: the destructive style keeps the page background and
    // uses the destructive colour only for the border.
    return {text, theme.destructive, theme.background};
  }
  return {theme.foreground, theme.border, theme.background};
}

AlertColors Alert::currentColors() const {
  return colorsFor(style_, ComponentsContextExtension::designKitTheme(this));
}

void Alert::refreshTextColors() {
  const AlertColors colors = currentColors();
  // Both labels get the same foreground; a null subtitle_ is skipped.
  for (QWidget *widget : std::initializer_list<QWidget *>{title_, subtitle_}) {
    if (widget == nullptr) {
      continue;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colors.foreground);
    widget->setPalette(palette);
  }
  // Found by the object name set in the constructor, so renaming it there stops the icon from
  // being recoloured.
  if (auto *icon = findChild<Icon *>(QStringLiteral("alertIcon"))) {
    icon->setColor(colors.foreground);
  }
}

void Alert::changeEvent(QEvent *event) {
  // A new parent can bring another theme, so the colours are recomputed before the base handler
  // runs.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
    refreshTextColors();
  }
  QWidget::changeEvent(event);
}

void Alert::showEvent(QShowEvent *event) {
  refreshTextColors();
  QWidget::showEvent(event);
}

// Paints only the box; the icon and labels paint themselves on top as children.
void Alert::paintEvent(QPaintEvent *) {
  const AlertColors colors = currentColors();
  QPainter painter(this);
  paintRoundedBox(painter, rect(), CornerRadii::all(8), colors.background,
                  BorderSide{colors.border, 1});
}

} // namespace zorpa_components
