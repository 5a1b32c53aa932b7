#pragma once

#include "zorpa_components/colors.h"

#include <QColor>

class QLabel;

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
} // namespace lorvo_components
