#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zorpa_components {

// A locale as the kit sees it: a language code with optional script and country. Unlike QLocale
// it keeps codes that Qt would rewrite or refuse, so that the kit decides what "iw" means.
struct KitLocale {
  QString languageCode;
  QString scriptCode;
  QString countryCode;

  // Parses "de", "de_AT", "de-AT", "zh_Hant_TW"; an empty text gives an empty language.
  static KitLocale parse(const QString &text);
  // The system's preferred locales, most preferred first.
  static std::vector<KitLocale> systemLocales();

  // "de_AT": the parts that are set, joined by "_".
  QString toString() const;
  bool operator==(const KitLocale &) const = default;
};

// The current code for a deprecated language code (after the IANA language subtag registry:
// "iw" -> "he", "in" -> "id", "mo" -> "ro", ...); any other code is returned unchanged.
QString canonicalLanguageCode(const QString &code);

// The locales that the kit's root supports, in order: "de", "en".
const std::vector<KitLocale> &supportedLocales();

// The locale a root shows: the chosen one when given, else the system's preferred list, each
// matched by its (canonical) language against the supported locales; no match gives the first
// supported locale, "de".
KitLocale resolveLocale(const std::optional<KitLocale> &chosen,
                        const std::vector<KitLocale> &systemPreferred);

} // namespace zorpa_components
