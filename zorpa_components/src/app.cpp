/*
 * A top-level kit window holding a navigator, plus the brightness and locale that its subtree
 * reads. Brightness becomes a QPalette built from the light or dark kit theme, and setBrightness
 * repaints every descendant and emits a signal. The locale is resolved from the chosen locale and
 * the system list, or a process-wide override of that list, and the matching localizations are
 * loaded. The home builder serves both as the root page and as the generator for every route name.
 */
#include "zorpa_components/app.h"

#include <QVBoxLayout>

namespace zorpa_components {

namespace {
// A function-local static, so one override is shared by every App; it takes effect only at the
// next applyLocale.
std::optional<std::vector<KitLocale>> &systemLocalesOverride() {
  static std::optional<std::vector<KitLocale>> locales;
  return locales;
}
} // namespace

App::App(QString title, Brightness brightness, HomeBuilder home, std::optional<KitLocale> locale,
         QWidget *parent)
    : QWidget(parent), title_(std::move(title)), brightness_(brightness),
      chosenLocale_(std::move(locale)) {
  setObjectName(QStringLiteral("kitApp"));
  setWindowTitle(title_);
  setPalette(paletteFor(brightness_));
  applyLocale();

  navigator_ = new Navigator(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(navigator_);
  // Every route name produces a fresh home page, or null when no builder was given; the builder is
  // captured by copy.
  navigator_->setRouteGenerator([home](const QString &) { return home ? home() : nullptr; });
  if (home) {
    navigator_->setRootPage(home());
  }
}

void App::setBrightness(Brightness brightness) {
  // Setting the same brightness again repaints nothing and emits no signal.
  if (brightness == brightness_) {
    return;
  }
  brightness_ = brightness;
  setPalette(paletteFor(brightness_));
  // Kit views read their colours from the theme when they paint.
  for (QWidget *child : findChildren<QWidget *>()) {
    child->update();
  }
  update();
  emit brightnessChanged(brightness_);
}

void App::setLocale(std::optional<KitLocale> locale) {
  chosenLocale_ = std::move(locale);
  // The resolved locale is compared before and after, so choosing a locale that resolves to the
  // current one emits nothing.
  const KitLocale before = resolved_;
  applyLocale();
  if (!(before == resolved_)) {
    emit localeChanged(resolved_);
  }
}

void App::applyLocale() {
  const std::vector<KitLocale> system =
      systemLocalesOverride() ? *systemLocalesOverride() : KitLocale::systemLocales();
  resolved_ = resolveLocale(chosenLocale_, system);
  // The kit's delegate comes first; it supports every locale that resolution can give.
  localizations_ = &ComponentsLocalizations::delegate().load(resolved_);
}

ThemeSet App::themes() const {
  return ThemeSet::forBrightness(brightness_);
}

QPalette App::paletteFor(Brightness brightness) {
  const DesignKitTheme &kit =
      brightness == Brightness::light ? lightDesignKitTheme() : darkDesignKitTheme();
  QPalette palette;
  // Active and Inactive get identical colours, so the window looks the same when it loses focus.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, kit.background);
    palette.setColor(group, QPalette::WindowText, kit.foreground);
    palette.setColor(group, QPalette::Base, kit.background);
    palette.setColor(group, QPalette::AlternateBase, kit.muted);
    palette.setColor(group, QPalette::Text, kit.foreground);
    palette.setColor(group, QPalette::Button, kit.secondary);
    palette.setColor(group, QPalette::ButtonText, kit.secondaryForeground);
    palette.setColor(group, QPalette::Highlight, kit.primary);
    palette.setColor(group, QPalette::HighlightedText, kit.primaryForeground);
    palette.setColor(group, QPalette::PlaceholderText, kit.mutedForeground);
    // Tooltips invert the page colours: foreground as background, background as text.
    palette.setColor(group, QPalette::ToolTipBase, kit.foreground);
    palette.setColor(group, QPalette::ToolTipText, kit.background);
    palette.setColor(group, QPalette::Link, kit.primary);
    palette.setColor(group, QPalette::Mid, kit.border);
  }
  // In the Disabled group only text roles dim to foreground at disabledOpacity; the backgrounds
  // stay as they are, and roles not set here keep QPalette's defaults.
  const QColor disabledText = colors::withOpacity(kit.foreground, kit.disabledOpacity);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
  palette.setColor(QPalette::Disabled, QPalette::Window, kit.background);
  palette.setColor(QPalette::Disabled, QPalette::Base, kit.background);
  return palette;
}

void App::setSystemLocalesOverride(std::optional<std::vector<KitLocale>> locales) {
  systemLocalesOverride() = std::move(locales);
}

} // namespace zorpa_components
