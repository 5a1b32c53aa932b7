/*
 * Provides light and dark variants of three themes. Each variant is built once on first use and
 * returned by reference from a function-local static. ThemeSet groups the variants by brightness,
 * and effectiveBrightness picks the brightness to follow, preferring an explicit Cupertino setting
 * over the Material colour scheme.
 */
#include "zorpa_components/themes.h"

namespace zorpa_components {

using colors::argb;

namespace {

// Tones of a colour scheme generated from the seed blue 500.
MaterialTheme makeMaterialTheme(Brightness brightness) {
  // Every colour below takes its dark or light value from this one flag.
  const bool dark = brightness == Brightness::dark;
  MaterialTheme theme;
  theme.colorScheme.brightness = brightness;
  theme.colorScheme.primary = argb(dark ? 0xFF9ECAFF : 0xFF0061A4);
  theme.colorScheme.onPrimary = argb(dark ? 0xFF003258 : 0xFFFFFFFF);
  theme.colorScheme.primaryContainer = argb(dark ? 0xFF00497D : 0xFFD1E4FF);
  theme.colorScheme.surface = argb(dark ? 0xFF1A1C1E : 0xFFFDFCFF);
  theme.colorScheme.onSurface = argb(dark ? 0xFFE2E2E6 : 0xFF1A1C1E);
  theme.colorScheme.outline = argb(dark ? 0xFF8D9199 : 0xFF73777F);
  const QColor card = argb(dark ? 0xFF1C1C1E : 0xFFF2F2F7);
  theme.cardTheme = CardTheme{card, card, 0, 0, 8};
  theme.dividerColor = argb(dark ? 0xFF43474E : 0xFFC3C7CF);
  return theme;
}

DesignKitTheme makeDesignKitTheme(Brightness brightness) {
  const bool dark = brightness == Brightness::dark;
  DesignKitTheme t;
  t.brightness = brightness;
  t.barrier = argb(dark ? 0x7A000000 : 0x33000000);
  t.background = argb(dark ? 0xFF09090B : 0xFFFFFFFF);
  t.foreground = argb(dark ? 0xFFFAFAFA : 0xFF09090B);
  // primary and the foregrounds set from a single value do not change with brightness.
  t.primary = colors::blue500;
  t.primaryForeground = argb(0xFFFAFAFA);
  t.secondary = argb(dark ? 0xFF27272A : 0xFFF4F4F5);
  t.secondaryForeground = argb(dark ? 0xFFFAFAFA : 0xFF18181B);
  t.muted = argb(dark ? 0xFF27272A : 0xFFF4F4F5);
  t.mutedForeground = argb(dark ? 0xFFA1A1AA : 0xFF71717A);
  t.destructive = argb(dark ? 0xFF7F1D1D : 0xFFEF4444);
  t.destructiveForeground = argb(0xFFFAFAFA);
  t.error = argb(dark ? 0xFF7F1D1D : 0xFFEF4444);
  t.errorForeground = argb(0xFFFAFAFA);
  t.border = argb(dark ? 0xFF27272A : 0xFFE4E4E7);
  // The hover and disabled amounts are the same for both brightnesses.
  t.hoverLighten = 0.075;
  t.hoverDarken = 0.05;
  t.disabledOpacity = 0.5;
  return t;
}

} // namespace

const MaterialTheme &lightMaterialTheme() {
  // A function-local static is initialised once, even across threads, so the returned reference
  // stays valid for the rest of the program.
  static const MaterialTheme theme = makeMaterialTheme(Brightness::light);
  return theme;
}
const MaterialTheme &darkMaterialTheme() {
  static const MaterialTheme theme = makeMaterialTheme(Brightness::dark);
  return theme;
}
const CupertinoTheme &lightCupertinoTheme() {
  // Brightness comes first, and the two colours after it swap between the light and dark variants.
  static const CupertinoTheme theme{Brightness::light, colors::black, colors::white,
                                    argb(0xF0F9F9F9)};
  return theme;
}
const CupertinoTheme &darkCupertinoTheme() {
  static const CupertinoTheme theme{Brightness::dark, colors::white, colors::black,
                                    argb(0xF01D1D1D)};
  return theme;
}
const DesignKitTheme &lightDesignKitTheme() {
  static const DesignKitTheme theme = makeDesignKitTheme(Brightness::light);
  return theme;
}
const DesignKitTheme &darkDesignKitTheme() {
  static const DesignKitTheme theme = makeDesignKitTheme(Brightness::dark);
  return theme;
}

ThemeSet ThemeSet::forBrightness(Brightness brightness) {
  // Only light maps to the light set; any other value gets the dark set.
  if (brightness == Brightness::light) {
    return {&lightMaterialTheme(), &lightCupertinoTheme(), &lightDesignKitTheme()};
  }
  return {&darkMaterialTheme(), &darkCupertinoTheme(), &darkDesignKitTheme()};
}

Brightness effectiveBrightness(const CupertinoTheme *cupertino, const MaterialTheme *material) {
  // An explicit Cupertino brightness wins, and an unset one falls through to the Material scheme.
  if (cupertino != nullptr && cupertino->brightness.has_value()) {
    return *cupertino->brightness;
  }
  if (material != nullptr) {
    return material->colorScheme.brightness;
  }
  // When neither theme is given, the brightness defaults to dark.
  return Brightness::dark;
}

} // namespace zorpa_components
