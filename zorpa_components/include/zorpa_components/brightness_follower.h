#pragma once

#include "zorpa_components/colors.h"

#include <functional>

class QWidget;

namespace zorpa_components {

// Keeps `widget`'s colours for the brightness of the kit root it sits in. `shown` is the
// brightness its colours are for now; `apply` runs whenever the widget sits under a root whose
// brightness differs from the one last shown: at once when it already does, when the widget or one
// of its ancestors is placed under such a root, and when the root's brightness changes. Views are
// often built before they are placed (without a root above them a context counts as dark), so a
// colour chosen from the brightness is kept right through this. Outside any root nothing is
// applied. The follower lives as long as the widget.
void followBrightness(QWidget *widget, Brightness shown, std::function<void(Brightness)> apply);

} // namespace zorpa_components
