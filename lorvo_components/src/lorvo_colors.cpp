#include "lorvo_components/lorvo_colors.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/kit_context.h"

#include <QLabel>

namespace lorvo_components {

using zorpa_components::Brightness;
using zorpa_components::colors::argb;

namespace {

// Runs `paint` with the brightness `widget` is under now, and again whenever it changes.
template <typename Paint> void paintWithBrightness(QWidget *widget, Paint paint) {
  const Brightness now = zorpa_components::ComponentsContextExtension::brightness(widget);
  paint(now);
  zorpa_components::followBrightness(widget, now, std::move(paint));
}

// The tone of a product colour for `brightness`: `dark` on a dark page, `light` on a light one.
QColor toneFor(Brightness brightness, const QColor &dark, const QColor &light) {
  return brightness == Brightness::dark ? dark : light;
}

} // namespace

namespace text_colors {

QColor secondary(Brightness brightness) {
  return toneFor(brightness, zorpa_components::colors::grey400, argb(0xFF666666));
}

QColor accent(Brightness brightness) {
  return toneFor(brightness, zorpa_components::colors::blue500, argb(0xFF1565C0));
}

QColor error(Brightness brightness) {
  return toneFor(brightness, argb(0xFFF87171), argb(0xFFC62828));
}

QLabel *paintFollowing(QLabel *label, Choice choice) {
  paintWithBrightness(label, [label, choice](Brightness brightness) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, choice(brightness));
    label->setPalette(palette);
  });
  return label;
}

} // namespace text_colors

namespace icon_colors {

// The light tones are the 600 and 700 steps of the same palette rows as the kit's 500 tones,
// which stay below 3:1 on white.
QColor grey(Brightness brightness) {
  return toneFor(brightness, zorpa_components::colors::grey500, argb(0xFF757575));
}

QColor blue(Brightness brightness) {
  return toneFor(brightness, zorpa_components::colors::blue500, argb(0xFF1976D2));
}

QColor green(Brightness brightness) {
  return toneFor(brightness, zorpa_components::colors::green500, greenBadge());
}

QColor greenBadge() {
  return argb(0xFF388E3C);
}

zorpa_components::Icon *paintFollowing(zorpa_components::Icon *icon, Choice choice) {
  paintWithBrightness(
      icon, [icon, choice](Brightness brightness) { icon->setColor(choice(brightness)); });
  return icon;
}

} // namespace icon_colors

QColor accentFill(Brightness brightness) {
  return zorpa_components::colors::withOpacity(zorpa_components::colors::blue500,
                                               brightness == Brightness::dark ? 0.25 : 0.12);
}

} // namespace lorvo_components
