/*
 * A tappable push button that paints its own rounded box, an optional leading icon and a label, in
 * one of four types coloured from the kit theme. colorsFor maps type, theme and hover to fill,
 * text and optional border, and currentColors counts hover only while the button is interactive.
 * paintEvent adds a pressed shade, a focus ring and disabled opacity on top. sizeHint and
 * paintEvent measure the same padding, icon, gap and text widths, so they must change together.
 */
#include "zorpa_components/button.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/rounded_box.h"

#include <QFontMetrics>
#include <QPainter>

namespace zorpa_components {

namespace {

// Only the tap handler is set; every other option keeps its default.
TappableOptions buttonOptions(std::function<void()> onTap) {
  TappableOptions options;
  options.onTap = std::move(onTap);
  return options;
}

} // namespace

Button::Button(QString label, std::optional<char32_t> leadingIcon, std::function<void()> onTap,
               ButtonType type, QWidget *parent)
    : Tappable(buttonOptions(std::move(onTap)), nullptr, parent), label_(std::move(label)),
      icon_(leadingIcon), type_(type) {
  QFont buttonFont = font();
  buttonFont.setPixelSize(14);
  buttonFont.setWeight(QFont::Medium);
  setFont(buttonFont);
  // Fixed vertical policy holds the height at the kHeight that sizeHint reports.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(label_);
}

void Button::setLabel(QString label) {
  label_ = std::move(label);
  setAccessibleName(label_);
  updateGeometry();
  update();
}

QColor Button::iconColorFor(ButtonType type, Brightness brightness) {
  // Only secondary and outline buttons on a light theme get a black icon; every other case is
  // white, independent of the label's colour.
  const bool darkIcon = brightness == Brightness::light &&
                        (type == ButtonType::secondary || type == ButtonType::outline);
  return darkIcon ? colors::black : colors::white;
}

ButtonColors Button::colorsFor(ButtonType type, const DesignKitTheme &theme, bool hovered) {
  // Hover darkens on a light theme and lightens on a dark one.
  const auto hover = [&theme, hovered](const QColor &color) {
    if (!hovered) {
      return color;
    }
    // E.g. a hovered primary fill is darkened by hoverDarken on light and lightened by
    // hoverLighten on dark.
    return theme.brightness == Brightness::light ? colors::darken(color, theme.hoverDarken)
                                                 : colors::lighten(color, theme.hoverLighten);
  };
  switch (type) {
  case ButtonType::primary:
    return {hover(theme.primary), theme.primaryForeground, std::nullopt};
  case ButtonType::secondary:
    return {hover(theme.secondary), theme.secondaryForeground, std::nullopt};
  case ButtonType::outline:
    // Outline does not shade on hover: its background switches from the page background to the
    // secondary colour.
    return {hovered ? theme.secondary : theme.background, theme.foreground, theme.border};
  case ButtonType::destructive:
    return {hover(theme.destructive), theme.destructiveForeground, std::nullopt};
  }
  // Reached only for a value outside the four listed types.
  return {theme.primary, theme.primaryForeground, std::nullopt};
}

ButtonColors Button::currentColors() const {
  return colorsFor(type_, ComponentsContextExtension::designKitTheme(this),
                   isHovered() && isInteractive());
}

QColor Button::iconColor() const {
  return iconColorFor(type_, ComponentsContextExtension::brightness(this));
}

QSize Button::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = 2 * kHorizontalPadding + metrics.horizontalAdvance(label_);
  if (icon_) {
    // The gap is added only when both an icon and a label are present.
    width += kIconSize + (label_.isEmpty() ? 0 : kIconGap);
  }
  return {width, kHeight};
}

QSize Button::minimumSizeHint() const {
  // At minimum a square of kHeight, enough for an icon alone.
  return {kHeight, kHeight};
}

void Button::paintEvent(QPaintEvent *) {
  const DesignKitTheme &theme = ComponentsContextExtension::designKitTheme(this);
  const ButtonColors colors = currentColors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isInteractive()) {
    // Opacity applies to everything painted after it: box, ring, icon and text.
    painter.setOpacity(theme.disabledOpacity);
  }
  // Inset by 1 so the 1 px border is not clipped at the edges; the focus ring uses the full rect
  // with a radius one larger.
  const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
  std::optional<BorderSide> border;
  if (colors.border) {
    border = BorderSide{*colors.border, 1};
  }
  QColor fill = colors.background;
  if (isPressed()) {
    // Pressing shades the already hover-shaded fill a second step.
    fill = theme.brightness == Brightness::light ? colors::darken(fill, theme.hoverDarken)
                                                 : colors::lighten(fill, theme.hoverLighten);
  }
  paintRoundedBox(painter, area, CornerRadii::all(kRadius), fill, border);
  if (isFocused()) {
    paintRoundedBox(painter, QRectF(rect()), CornerRadii::all(kRadius + 1), std::nullopt,
                    BorderSide{theme.foreground, 2});
  }

  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(label_);
  const int contentWidth = textWidth + (icon_ ? kIconSize + (label_.isEmpty() ? 0 : kIconGap) : 0);
  // Centres icon and text together, e.g. width 120 and content 60 give x = 30.
  double x = (width() - contentWidth) / 2.0;
  if (icon_) {
    const QRectF iconBox(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    icons::paint(painter, iconBox, *icon_, iconColor());
    x += kIconSize + kIconGap;
  }
  painter.setPen(colors.foreground);
  painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

} // namespace zorpa_components
