#pragma once

#include "zorpa_components/components_localizations.h"
#include "zorpa_components/themes.h"

#include <utility>

class QWidget;

namespace zorpa_components {

// What a kit root (`App`) offers to every view below it: its three theme layers and its texts.
// Views find the nearest scope by walking their parent chain.
class KitScope {
public:
  virtual ~KitScope() = default;
  virtual ThemeSet themes() const = 0;
  // nullptr when the root has no kit texts.
  virtual const ComponentsLocalizations *localizations() const = 0;

  // The nearest scope at or above `context`, or nullptr.
  static const KitScope *nearest(const QWidget *context);
};

// Helpers that every kit view uses to find its texts and brightness.
namespace ComponentsContextExtension {

// The kit texts of the context. Throws std::logic_error when no kit root is above it.
const ComponentsLocalizations &cl(const QWidget *context);

// The brightness of the context's Apple-style theme (see effectiveBrightness); no theme at all
// counts as dark.
Brightness brightness(const QWidget *context);

// `light` when the context is light, else `dark`.
template <typename T> T onBrightness(const QWidget *context, T dark, T light) {
  return brightness(context) == Brightness::light ? std::move(light) : std::move(dark);
}

// The theme layers of the context; without a root, those of its brightness (dark).
const DesignKitTheme &designKitTheme(const QWidget *context);
const MaterialTheme &materialTheme(const QWidget *context);

} // namespace ComponentsContextExtension

} // namespace zorpa_components
