#pragma once

#include "zorpa_components/colors.h"

#include <QColor>

#include <optional>

namespace lorvo_app {

// What the record bar stands on. On a flat colour its level history paints that colour itself,
// so that a new level repaints the history alone and none of the views behind it.
enum class RecordBarSurface {
  // Unknown or not flat (a translucent window, a picture): the history stays transparent.
  unknown,
  // The page's own background, as the home page paints it.
  page,
  // A card of the theme's card colour, as on the history page.
  card,
};

// The colour of `surface` in `brightness`; nullopt for an unknown surface.
std::optional<QColor> surfaceColor(RecordBarSurface surface,
                                   zorpa_components::Brightness brightness);

} // namespace lorvo_app
