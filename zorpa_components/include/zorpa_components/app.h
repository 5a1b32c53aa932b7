#pragma once

#include "zorpa_components/components_localizations.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/kit_locale.h"
#include "zorpa_components/navigator.h"
#include "zorpa_components/themes.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zorpa_components {

// The kit's root view: it resolves the three theme layers for a brightness, the kit texts for a
// locale, and holds the root navigator whose pages every screen of a shell sits in. Every named
// route pushed inside it shows a new home view.
class App : public QWidget, public KitScope {
  Q_OBJECT
public:
  // Builds the home view (for the first page and for every named route).
  using HomeBuilder = std::function<QWidget *()>;

  App(QString title, Brightness brightness, HomeBuilder home,
      std::optional<KitLocale> locale = std::nullopt, QWidget *parent = nullptr);

  QString title() const { return title_; }
  Brightness brightness() const { return brightness_; }
  void setBrightness(Brightness brightness);
  // None follows the system's preferred languages.
  void setLocale(std::optional<KitLocale> locale);
  // The locale the kit texts are shown in ("de" or "en").
  KitLocale resolvedLocale() const { return resolved_; }

  Navigator *navigator() const { return navigator_; }

  ThemeSet themes() const override;
  const ComponentsLocalizations *localizations() const override { return localizations_; }

  // The palette a root of this brightness gives its views.
  static QPalette paletteFor(Brightness brightness);

  // For tests: the system's preferred locales, used in place of the real ones while set.
  static void setSystemLocalesOverride(std::optional<std::vector<KitLocale>> locales);

signals:
  void brightnessChanged(Brightness brightness);
  void localeChanged(const KitLocale &locale);

private:
  void applyLocale();

  QString title_;
  Brightness brightness_;
  std::optional<KitLocale> chosenLocale_;
  KitLocale resolved_;
  const ComponentsLocalizations *localizations_ = nullptr;
  Navigator *navigator_ = nullptr;
};

} // namespace zorpa_components
