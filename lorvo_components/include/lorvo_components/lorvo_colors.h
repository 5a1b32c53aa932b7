#pragma once

#include "zorpa_components/colors.h"

#include <QColor>

class QLabel;

namespace zorpa_components {
class Icon;
}

namespace lorvo_components {

// The product's own colours of small texts beside the kit's theme, each for a brightness. The
// design names them only as grey, blue and red; these tones read at 4.5:1 both on the page and on
// a card of that brightness.
namespace text_colors {

using zorpa_components::Brightness;

// Grey subtitles, notes and hints.
QColor secondary(Brightness brightness);
// Blue links and highlighted texts.
QColor accent(Brightness brightness);
// Red error lines.
QColor error(Brightness brightness);

using Choice = QColor (*)(Brightness);

// Paints `label`'s text in `choice` for the brightness of the kit root it sits under, when it is
// placed and whenever that brightness changes. Returns `label`.
QLabel *paintFollowing(QLabel *label, Choice choice);

} // namespace text_colors

// The product's icon colours beside the kit's theme, each for a brightness. The design names them
// only as grey, blue and green; these tones read at 3:1 on the page, on a card, on the light-blue
// fill of a highlighted box and on a gradient card of that brightness.
namespace icon_colors {

using text_colors::Choice;
using zorpa_components::Brightness;

// Grey icons of resting or switched-off states.
QColor grey(Brightness brightness);
// Blue icons of highlighted or selected states.
QColor blue(Brightness brightness);
// Green check marks.
QColor green(Brightness brightness);
// The fill of a round green badge holding a white icon (a submitted recording, a granted
// permission), in both brightnesses: white stays below 3:1 on the kit's green 500.
QColor greenBadge();

// Paints `icon` in `choice` for the brightness of the kit root it sits under, when it is placed
// and whenever that brightness changes. Returns `icon`.
zorpa_components::Icon *paintFollowing(zorpa_components::Icon *icon, Choice choice);

} // namespace icon_colors

// The light-blue fill behind highlighted boxes and selected controls: blue at a low opacity,
// stronger on a dark page.
QColor accentFill(zorpa_components::Brightness brightness);

} // namespace lorvo_components
