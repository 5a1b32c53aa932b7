#pragma once

#include "zorpa_components/colors.h"

#include <QColor>

#include <optional>

namespace zorpa_components {

// The general theme layer: a colour scheme from a seed colour and the card look.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary;
  QColor onPrimary;
  // Not every scheme has a container tone; users fall back to `primary`.
  std::optional<QColor> primaryContainer;
  QColor surface;
  QColor onSurface;
  QColor outline;
};

struct CardTheme {
  QColor color;
  QColor surfaceTint;
  double elevation = 0;
  double margin = 0;
  double radius = 8;
};

struct MaterialTheme {
  ColorScheme colorScheme;
  CardTheme cardTheme;
  QColor dividerColor;
};

// The Apple-style layer. Its brightness may be unset; then the general layer decides.
struct CupertinoTheme {
  std::optional<Brightness> brightness;
  QColor primaryColor;
  // The Apple-style defaults for page backgrounds and navigation bars.
  QColor scaffoldBackgroundColor;
  QColor barBackgroundColor;
};

// The design kit's palette; the kit's own painted controls take every colour from here.
struct DesignKitTheme {
  Brightness brightness = Brightness::light;
  QColor barrier;
  QColor background;
  QColor foreground;
  QColor primary;
  QColor primaryForeground;
  QColor secondary;
  QColor secondaryForeground;
  QColor muted;
  QColor mutedForeground;
  QColor destructive;
  QColor destructiveForeground;
  QColor error;
  QColor errorForeground;
  QColor border;
  double hoverLighten = 0.075;
  double hoverDarken = 0.05;
  double disabledOpacity = 0.5;
};

// Each theme is created once, at first use, and shared.
const MaterialTheme &lightMaterialTheme();
const MaterialTheme &darkMaterialTheme();
const CupertinoTheme &lightCupertinoTheme();
const CupertinoTheme &darkCupertinoTheme();
const DesignKitTheme &lightDesignKitTheme();
const DesignKitTheme &darkDesignKitTheme();

// The three layers that an `App` stacks for one brightness.
struct ThemeSet {
  const MaterialTheme *material = nullptr;
  const CupertinoTheme *cupertino = nullptr;
  const DesignKitTheme *designKit = nullptr;

  static ThemeSet forBrightness(Brightness brightness);
};

// The brightness of an Apple-style theme: its own; else the general layer's scheme brightness;
// a theme with neither counts as dark.
Brightness effectiveBrightness(const CupertinoTheme *cupertino, const MaterialTheme *material);

} // namespace zorpa_components
