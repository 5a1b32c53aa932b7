/*
 * Builds settings-style list rows. Tile is a tappable row with an optional leading widget, a title
 * and subtitle column, and a trailing area that can end in a chevron. TileCard and
 * TileGradientCard each wrap one Tile that is rounded on all corners, inside either a painted card
 * or a ZorpaGradientCard. SwitchTile puts a drawn KitSwitch in the trailing slot. The chevron and
 * the switch ignore the mouse, so every click reaches the row's tappable, which runs onTap only
 * for enabled tiles. The trailing color is looked up from the context when it is refreshed, so it
 * is recomputed on palette, parent and show events.
 */
#include "zorpa_components/tiles.h"

#include "zorpa_components/gradient_card.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zorpa_components {

QLabel *tileText(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

TileArrowIndicator::TileArrowIndicator(bool enabled, QWidget *parent)
    : QWidget(parent), enabled_(enabled) {
  setObjectName(QStringLiteral("tileArrow"));
  // The size is fixed to sizeHint, so the layout reserves room for the chevron plus its leading
  // gap kSpaceBefore.
  setFixedSize(sizeHint());
  // Mouse events pass through to the enclosing tile, so pressing the chevron taps the row.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An enabled arrow uses the theme's divider color. A disabled one keeps that hue at half its
// alpha, so a divider alpha of 0.4 becomes 0.2.
QColor TileArrowIndicator::colorFor(const MaterialTheme &theme, bool enabled) {
  return enabled ? theme.dividerColor
                 : colors::withOpacity(theme.dividerColor, theme.dividerColor.alphaF() * 0.5);
}

QColor TileArrowIndicator::color() const {
  return colorFor(ComponentsContextExtension::materialTheme(this), enabled_);
}

void TileArrowIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // The chevron is drawn kSpaceBefore pixels in from the left, which keeps the gap between the
  // trailing content and the arrow inside this widget.
  icons::paint(painter, QRectF(kSpaceBefore, 0, kSize, kSize), icons::chevronRight, color());
}

TileCircleAvatar::TileCircleAvatar(QWidget *icon, QColor background, int radius, QWidget *parent)
    : QWidget(parent), background_(std::move(background)), radius_(radius) {
  // The widget is a square with side 2 * radius, and paintEvent fills its whole rect with an
  // ellipse, so the background is a circle of that radius.
  setFixedSize(2 * radius, 2 * radius);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (icon != nullptr) {
    // A null icon leaves a plain filled circle.
    layout->addWidget(icon, 0, Qt::AlignCenter);
  }
}

void TileCircleAvatar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background_);
  painter.drawEllipse(rect());
}

// The first two values follow roundTop and the last two follow roundBottom. For example, (true,
// false, 8) gives {8, 8, 0, 0}, so a row can round only one end.
CornerRadii Tile::cornersFor(bool roundTop, bool roundBottom, double radius) {
  const double top = roundTop ? radius : 0;
  const double bottom = roundBottom ? radius : 0;
  return {top, top, bottom, bottom};
}

QColor Tile::trailingTextColor(Brightness brightness) {
  return brightness == Brightness::dark ? colors::white : colors::black;
}

TappableOptions Tile::tappableOptions(const TileOptions &options) {
  TappableOptions tappable;
  tappable.cornerRadius = cornersFor(options.roundTop, options.roundBottom, options.radius);
  tappable.pressScale = false;
  // A disabled tile has no tap action, and so no highlight and no click.
  if (options.enabled) {
    tappable.onTap = options.onTap;
  }
  return tappable;
}

// Builds the row's content without a parent, and the caller adds it to the tappable's layout. The
// trailing container is always handed back through trailingArea. The arrow out-pointer is written
// only when showArrow is set.
QWidget *Tile::buildRow(const TileOptions &options, QWidget **trailingArea,
                        TileArrowIndicator **arrow) {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("tileRow"));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(12);
  if (options.leading != nullptr) {
    layout->addWidget(options.leading, 0, Qt::AlignVCenter);
  }
  auto *texts = new QWidget;
  auto *column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  if (options.title != nullptr) {
    QFont font = options.title->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    options.title->setFont(font);
    options.title->setObjectName(QStringLiteral("tileTitle"));
    column->addWidget(options.title);
  }
  if (options.subtitle != nullptr) {
    QFont font = options.subtitle->font();
    font.setPixelSize(13);
    options.subtitle->setFont(font);
    options.subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    column->addWidget(options.subtitle);
  }
  // The text column gets stretch 1, so it absorbs the spare width and pushes the trailing area to
  // the right edge.
  layout->addWidget(texts, 1, Qt::AlignVCenter);

  auto *trailing = new QWidget;
  trailing->setObjectName(QStringLiteral("tileTrailing"));
  // The bold trailing font is set on the container, so trailing children that keep their default
  // font inherit it.
  QFont trailingFont = trailing->font();
  trailingFont.setPixelSize(kTrailingTextSize);
  trailingFont.setWeight(QFont::Bold);
  trailing->setFont(trailingFont);
  auto *trailingRow = new QHBoxLayout(trailing);
  trailingRow->setContentsMargins(0, 0, 0, 0);
  trailingRow->setSpacing(0);
  if (options.trailing != nullptr) {
    trailingRow->addWidget(options.trailing, 0, Qt::AlignVCenter);
  }
  // This gap is added whether or not there is trailing content or an arrow.
  trailingRow->addSpacing(kTrailingGap);
  if (options.showArrow) {
    *arrow = new TileArrowIndicator(options.enabled);
    trailingRow->addWidget(*arrow, 0, Qt::AlignVCenter);
  }
  layout->addWidget(trailing, 0, Qt::AlignVCenter);
  *trailingArea = trailing;
  // Disabling the row disables its children, so they draw with the Disabled palette group that
  // refreshTrailingColor sets.
  row->setEnabled(options.enabled);
  return row;
}

Tile::Tile(TileOptions options, QWidget *parent)
    : SimpleTappable(tappableOptions(options), nullptr, parent), enabled_(options.enabled) {
  setObjectName(QStringLiteral("tile"));
  row_ = buildRow(options, &trailingArea_, &arrow_);
  // This relies on SimpleTappable having installed a QBoxLayout on itself. The static_cast does no
  // check.
  auto *layout = static_cast<QBoxLayout *>(this->layout());
  layout->addWidget(row_);
  // It is called here as well as on show and change events, because the brightness the context
  // reports can differ once the tile is under other ancestors.
  refreshTrailingColor();
}

// Does nothing until buildRow has stored the trailing area. Otherwise it sets white on dark
// brightness and black on light for the Active and Inactive groups. The Disabled group gets the
// same color at half opacity, so a disabled row's trailing text fades.
void Tile::refreshTrailingColor() {
  if (trailingArea_ == nullptr) {
    return;
  }
  QPalette palette = trailingArea_->palette();
  const QColor color = trailingTextColor(ComponentsContextExtension::brightness(this));
  palette.setColor(QPalette::Active, QPalette::WindowText, color);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, colors::withOpacity(color, 0.5));
  trailingArea_->setPalette(palette);
}

void Tile::changeEvent(QEvent *event) {
  // Palette and parent changes can change what the context reports, so the color is recomputed
  // before the base class handles the event.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
    refreshTrailingColor();
  }
  SimpleTappable::changeEvent(event);
}

void Tile::showEvent(QShowEvent *event) {
  refreshTrailingColor();
  SimpleTappable::showEvent(event);
}

TileCard::TileCard(QWidget *title, QWidget *subtitle, QWidget *trailing,
                   std::function<void()> onTap, bool showArrow, double radius, bool enabled,
                   QWidget *parent)
    : QWidget(parent), radius_(radius) {
  // The inner tile sits with zero margins, so its tap highlight spans the whole card.
  setObjectName(QStringLiteral("tileCard"));
  TileOptions options;
  options.title = title;
  options.subtitle = subtitle;
  options.trailing = trailing;
  options.onTap = std::move(onTap);
  options.showArrow = showArrow;
  options.roundTop = true;
  options.roundBottom = true;
  options.radius = radius;
  options.enabled = enabled;
  tile_ = new Tile(std::move(options));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tile_);
}

void TileCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const CardTheme &card = ComponentsContextExtension::materialTheme(this).cardTheme;
  // The background uses the theme's card radius and color. radius_ only shapes the inner tile's
  // highlight, through TileOptions.radius.
  paintRoundedBox(painter, rect(), CornerRadii::all(card.radius), card.color);
}

TileGradientCard::TileGradientCard(QWidget *content, std::function<void()> onTap, double radius,
                                   bool enabled, QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("tileGradientCard"));
  TileOptions options;
  // The content goes into the subtitle slot, so it gets the 13 px subtitle font and the
  // tileSubtitle object name. There is no title and no arrow.
  options.subtitle = content;
  options.onTap = std::move(onTap);
  options.showArrow = false;
  options.roundTop = true;
  options.roundBottom = true;
  options.radius = radius;
  options.enabled = enabled;
  tile_ = new Tile(std::move(options));
  card_ = new ZorpaGradientCard(tile_, QMargins(0, 0, 0, 0));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
}

KitSwitch::KitSwitch(bool value, bool enabled, QWidget *parent)
    : QWidget(parent), value_(value), enabled_(enabled) {
  setObjectName(QStringLiteral("kitSwitch"));
  setFixedSize(sizeHint());
  // The row takes every click; the switch only shows the value.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The switch never takes keyboard focus.
  setFocusPolicy(Qt::NoFocus);
}

// The on state is one fixed color. The off state chooses between two translucent colors by
// brightness.
QColor KitSwitch::trackColor(bool value, Brightness brightness) {
  if (value) {
    return colors::argb(0xFF34C759);
  }
  return colors::argb(brightness == Brightness::dark ? 0x52787880 : 0x28787880);
}

void KitSwitch::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!enabled_) {
    painter.setOpacity(0.5);
  }
  // The track is inset by 1 px. The thumb is a circle 4 px smaller than the track height, placed 2
  // px in from the left end when off and from the right end when on. For a 28 px high track the
  // thumb is 24 px, and when on it starts at track.right() - 26.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(trackColor(value_, ComponentsContextExtension::brightness(this)));
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double thumb = track.height() - 4;
  const double x = value_ ? track.right() - 2 - thumb : track.left() + 2;
  painter.setBrush(colors::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, thumb, thumb));
}

// The corner radius is fixed at 8. The tap handler captures value as it was when these options
// were built, so a tap calls onChanged with its negation. Without onChanged the tile gets no tap
// action.
TileOptions SwitchTile::tileOptions(const SwitchTileOptions &options, KitSwitch *control) {
  TileOptions tile;
  tile.title = tileText(options.title);
  if (options.subtitle) {
    tile.subtitle = tileText(*options.subtitle);
  }
  tile.trailing = control;
  tile.showArrow = false;
  tile.roundTop = options.roundTop;
  tile.roundBottom = options.roundBottom;
  tile.radius = 8;
  tile.enabled = options.enabled;
  const bool value = options.value;
  const std::function<void(bool)> onChanged = options.onChanged;
  if (onChanged) {
    tile.onTap = [onChanged, value] { onChanged(!value); };
  }
  return tile;
}

SwitchTile::SwitchTile(SwitchTileOptions options, QWidget *parent)
    : Tile(tileOptions(options, new KitSwitch(options.value, options.enabled)), parent),
      switch_(findChild<KitSwitch *>()), value_(options.value) {
  setObjectName(QStringLiteral("switchTile"));
}

} // namespace zorpa_components
