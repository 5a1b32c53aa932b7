/*
 * Finds the kit's settings for a widget by searching upward for the nearest KitScope, then serves
 * localizations and themes from it. When there is no scope, or the scope leaves a theme unset, the
 * built-in light or dark theme is chosen by brightness.
 */
#include "zorpa_components/kit_context.h"

#include <QWidget>

#include <stdexcept>

namespace zorpa_components {

const KitScope *KitScope::nearest(const QWidget *context) {
  for (const QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    // The widget itself is checked first, and when scopes are nested the nearest one wins.
    if (const auto *scope = dynamic_cast<const KitScope *>(widget)) {
      return scope;
    }
  }
  return nullptr;
}

namespace ComponentsContextExtension {

const ComponentsLocalizations &cl(const QWidget *context) {
  const ComponentsLocalizations *texts = ComponentsLocalizations::of(context);
  if (texts == nullptr) {
    // Unlike ComponentsLocalizations::of, which returns null, a missing scope throws here.
    throw std::logic_error("No kit localizations above this view: it must sit inside an App");
  }
  return *texts;
}

Brightness brightness(const QWidget *context) {
  const KitScope *scope = KitScope::nearest(context);
  if (scope == nullptr) {
    // With no scope, brightness is decided without any theme.
    return effectiveBrightness(nullptr, nullptr);
  }
  const ThemeSet set = scope->themes();
  return effectiveBrightness(set.cupertino, set.material);
}

const DesignKitTheme &designKitTheme(const QWidget *context) {
  const KitScope *scope = KitScope::nearest(context);
  if (scope != nullptr && scope->themes().designKit != nullptr) {
    return *scope->themes().designKit;
  }
  // A theme set on the scope wins; otherwise the built-in theme that matches the brightness is
  // used.
  return brightness(context) == Brightness::light ? lightDesignKitTheme() : darkDesignKitTheme();
}

const MaterialTheme &materialTheme(const QWidget *context) {
  const KitScope *scope = KitScope::nearest(context);
  if (scope != nullptr && scope->themes().material != nullptr) {
    return *scope->themes().material;
  }
  return brightness(context) == Brightness::light ? lightMaterialTheme() : darkMaterialTheme();
}

} // namespace ComponentsContextExtension
} // namespace zorpa_components
