/*
 * Picks the kit's text set for a locale. Only German and English are served, each as one static
 * instance shared by every caller. The delegate's isSupported and load agree on those two language
 * codes after canonicalisation. Widgets reach their texts through the nearest KitScope above them.
 */
#include "zorpa_components/components_localizations.h"

#include "zorpa_components/kit_context.h"

namespace zorpa_components {

const ComponentsLocalizations &lookupComponentsLocalizations(const KitLocale &locale) {
  static const ComponentsLocalizationsDe german;
  static const ComponentsLocalizationsEn english;
  // Canonicalisation runs before the comparison, so only the current codes for German and English
  // match here.
  const QString language = canonicalLanguageCode(locale.languageCode);
  if (language == QLatin1String("de")) {
    return german;
  }
  if (language == QLatin1String("en")) {
    return english;
  }
  // Any other language throws instead of falling back, so a caller can ask isSupported first to
  // avoid the exception.
  throw UnsupportedLocaleError(
      QStringLiteral("ComponentsLocalizations.delegate failed to load unsupported locale \"%1\". "
                     "The kit has texts only for German and English; please report how this "
                     "locale was requested.")
          .arg(locale.toString())
          .toStdString());
}

bool ComponentsLocalizations::Delegate::isSupported(const KitLocale &locale) const {
  const QString language = canonicalLanguageCode(locale.languageCode);
  return language == QLatin1String("de") || language == QLatin1String("en");
}

const ComponentsLocalizations &
ComponentsLocalizations::Delegate::load(const KitLocale &locale) const {
  return lookupComponentsLocalizations(locale);
}

const ComponentsLocalizations::Delegate &ComponentsLocalizations::delegate() {
  static const Delegate instance;
  return instance;
}

const ComponentsLocalizations *ComponentsLocalizations::of(const QWidget *context) {
  const KitScope *scope = KitScope::nearest(context);
  // Returns null when no KitScope encloses the widget; ComponentsContextExtension::cl turns that
  // null into an exception.
  return scope == nullptr ? nullptr : scope->localizations();
}

} // namespace zorpa_components
