/*
 * Maps a record bar surface and brightness to the colour under the bar: the theme's page
 * background or card colour. unknown gives no colour.
 */
#include "screens/recording_controls/record_bar_surface.h"

#include "zorpa_components/themes.h"

namespace lorvo_app {

std::optional<QColor> surfaceColor(RecordBarSurface surface,
                                   zorpa_components::Brightness brightness) {
  const auto themes = zorpa_components::ThemeSet::forBrightness(brightness);
  switch (surface) {
  case RecordBarSurface::unknown:
    return std::nullopt;
  case RecordBarSurface::page:
    return themes.cupertino->scaffoldBackgroundColor;
  case RecordBarSurface::card:
    return themes.material->cardTheme.color;
  }
  // A value outside the enum also gives no colour.
  return std::nullopt;
}

} // namespace lorvo_app
