/*
 * Parses locale names into language, script and country codes, and resolves the locale the kit
 * will use. Parsing accepts both hyphen and underscore forms as well as POSIX names. Resolution
 * canonicalises deprecated language codes and matches them, by language only, against the
 * supported German and English locales in preference order. When nothing matches, German, the
 * first supported locale, is returned.
 */
#include "zorpa_components/kit_locale.h"

#include <QLocale>

#include <unordered_map>

namespace zorpa_components {

KitLocale KitLocale::parse(const QString &text) {
  QString normalised = text.trimmed();
  // "de_AT.UTF-8" and "de_AT@euro" as found in POSIX locale names.
  normalised = normalised.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
  // Hyphens become underscores, so "de-AT" and "de_AT" parse the same way.
  normalised.replace(QLatin1Char('-'), QLatin1Char('_'));
  // Empty pieces are dropped, so "de__AT" or a trailing underscore changes nothing.
  const QStringList parts = normalised.split(QLatin1Char('_'), Qt::SkipEmptyParts);
  KitLocale locale;
  // Empty text, or text made only of separators, gives a locale with every code empty.
  if (parts.isEmpty()) {
    return locale;
  }
  locale.languageCode = parts[0].toLower();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString &part = parts[i];
    // A four-letter part counts as the script only before any country, and it is put in title
    // case. For example, "zh_hant_tw" gives zh, Hant and TW, and any part after the country is
    // ignored.
    if (part.size() == 4 && locale.scriptCode.isEmpty() && locale.countryCode.isEmpty()) {
      locale.scriptCode = part.left(1).toUpper() + part.mid(1).toLower();
    } else if (locale.countryCode.isEmpty()) {
      // The country is the first remaining part, of any length, in upper case. For example,
      // "es_419" gives the country 419.
      locale.countryCode = part.toUpper();
    }
  }
  return locale;
}

std::vector<KitLocale> KitLocale::systemLocales() {
  std::vector<KitLocale> result;
  // One entry per UI language, in preference order; duplicates are kept.
  for (const QString &name : QLocale::system().uiLanguages()) {
    result.push_back(parse(name));
  }
  // Falls back to the system locale's name, so the result always has at least one entry.
  if (result.empty()) {
    result.push_back(parse(QLocale::system().name()));
  }
  return result;
}

QString KitLocale::toString() const {
  // The language is always written, even when empty; script and country are written only when set,
  // so zh, Hant and TW give "zh_Hant_TW".
  QStringList parts{languageCode};
  if (!scriptCode.isEmpty()) {
    parts << scriptCode;
  }
  if (!countryCode.isEmpty()) {
    parts << countryCode;
  }
  return parts.join(QLatin1Char('_'));
}

QString canonicalLanguageCode(const QString &code) {
  // Preferred values of the deprecated language subtags of the IANA language subtag registry.
  static const std::unordered_map<QString, QString> replacements = {
      {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},
      {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"},
      {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"},
      {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"},
      {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"},
      {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
      {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
      {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"},
      {"meg", "cir"}, {"mst", "mry"}, {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"},
      {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"}, {"pcr", "adx"},
      {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"},
      {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
      {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"},
      {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
      {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"},
      {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
  };
  // The lookup is exact and case-sensitive, and codes not in the table come back unchanged.
  const auto it = replacements.find(code);
  return it == replacements.end() ? code : it->second;
}

const std::vector<KitLocale> &supportedLocales() {
  // Both entries are language-only. German comes first, which also makes it the fallback.
  static const std::vector<KitLocale> locales{KitLocale{"de", {}, {}}, KitLocale{"en", {}, {}}};
  return locales;
}

KitLocale resolveLocale(const std::optional<KitLocale> &chosen,
                        const std::vector<KitLocale> &systemPreferred) {
  // An explicit choice replaces the system list entirely. So an unsupported chosen locale falls
  // back to German even when one of the system languages is supported.
  const std::vector<KitLocale> preferred =
      chosen ? std::vector<KitLocale>{*chosen} : systemPreferred;
  for (const KitLocale &candidate : preferred) {
    const QString language = canonicalLanguageCode(candidate.languageCode);
    for (const KitLocale &supported : supportedLocales()) {
      // Only the language is compared, so "en_GB" resolves to plain en and the country is lost.
      if (supported.languageCode == language) {
        return supported;
      }
    }
  }
  return supportedLocales().front();
}

} // namespace zorpa_components
