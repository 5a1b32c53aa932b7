/*
 * Builds the header's round-cornered buttons: a SimpleTappable with a fixed height and padding, a
 * tooltip above it, and a grey background chosen by brightness and by whether the button has an
 * action. Each button keeps its background in step with the context's brightness. colourText does
 * the same for a label's text, keeping it black on light and white on dark.
 */
#include "frames/header_tappable.h"

#include "zorpa_components/colors.h"

#include "zorpa_components/brightness_follower.h"

namespace lorvo_app {

using zorpa_components::Brightness;
namespace colors = zorpa_components::colors;

namespace {

// The light and dark greys of the kit's grey scale that header buttons sit on.
const QColor kLightGrey = colors::argb(0xFFE5E5EA);
const QColor kDarkGrey = colors::argb(0xFF3A3A3C);

zorpa_components::TappableOptions optionsFor(Brightness brightness, QString tooltip,
                                             std::function<void()> onTap,
                                             std::optional<int> width) {
  zorpa_components::TappableOptions options;
  options.width = width;
  options.height = HeaderTappable::kHeight;
  // A button whose onTap is empty gets the opaque grey; one with an action gets the grey at
  // kActionOpacity.
  options.backgroundColor = HeaderTappable::backgroundFor(brightness, static_cast<bool>(onTap));
  options.tooltipText = std::move(tooltip);
  // The tooltip's bottom meets the button's top: it sits above the button.
  options.tooltipAnchor = zorpa_components::Anchor::bottomCenter;
  options.childAnchor = zorpa_components::Anchor::topCenter;
  options.padding = QMargins(HeaderTappable::kPadding, HeaderTappable::kPadding,
                             HeaderTappable::kPadding, HeaderTappable::kPadding);
  options.cornerRadius = zorpa_components::CornerRadii::all(HeaderTappable::kCornerRadius);
  options.onTap = std::move(onTap);
  return options;
}

} // namespace

HeaderTappable::HeaderTappable(Brightness brightness, QString tooltip, std::function<void()> onTap,
                               std::optional<int> width, QWidget *child, QWidget *parent)
    : SimpleTappable(optionsFor(brightness, std::move(tooltip), std::move(onTap), width), child,
                     parent),
      brightness_(brightness) {
  // The given brightness holds until the button is placed; then the context's.
  zorpa_components::followBrightness(this, brightness, [this](Brightness now) {
    brightness_ = now;
    // isInteractive() decides the background again, so a brightness change keeps the with-action
    // or without-action look.
    setBackgroundColor(backgroundFor(now, isInteractive()));
  });
}

QColor HeaderTappable::backgroundFor(Brightness brightness, bool hasAction) {
  const QColor grey = brightness == Brightness::light ? kLightGrey : kDarkGrey;
  // For example, a light button with an action takes kLightGrey at kActionOpacity, and a dark
  // button without one takes plain kDarkGrey.
  return hasAction ? colors::withOpacity(grey, kActionOpacity) : grey;
}

void HeaderTappable::colourText(QLabel *label, Brightness initial) {
  auto paint = [label](Brightness now) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, foregroundFor(now));
    label->setPalette(palette);
  };
  // The label is coloured right away with the initial brightness; followBrightness then recolours
  // it when the brightness changes.
  paint(initial);
  zorpa_components::followBrightness(label, initial, paint);
}

QColor HeaderTappable::foregroundFor(Brightness brightness) {
  return brightness == Brightness::light ? colors::black : colors::white;
}

} // namespace lorvo_app
