#include "lorvo_components/lorvo_colors.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/kit_context.h"

#include <QLabel>

namespace lorvo_components::text_colors {

using zorpa_components::colors::argb;

QColor secondary(Brightness brightness) {
  return brightness == Brightness::dark ? zorpa_components::colors::grey400 : argb(0xFF666666);
}

QColor accent(Brightness brightness) {
  return brightness == Brightness::dark ? zorpa_components::colors::blue500 : argb(0xFF1565C0);
}

QColor error(Brightness brightness) {
  return brightness == Brightness::dark ? argb(0xFFF87171) : argb(0xFFC62828);
}

QLabel *paintFollowing(QLabel *label, Choice choice) {
  auto paint = [label, choice](Brightness brightness) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, choice(brightness));
    label->setPalette(palette);
  };
  const Brightness now = zorpa_components::ComponentsContextExtension::brightness(label);
  paint(now);
  zorpa_components::followBrightness(label, now, paint);
  return label;
}

} // namespace lorvo_components::text_colors
