/*
 * Maps each settings enum to and from the string name it is stored under, and to a debug text
 * "TypeName.name", through one name table per enum indexed by the enumerator's value. It also
 * turns an AppLocale into a QLocale and reads an optional auto paste name with a default.
 */
#include "lorvo_db/app_settings_enums.h"

#include <array>
#include <cstddef>
#include <utility>

namespace lorvo_db {

namespace {

// The name at index i belongs to the enumerator whose value is i, so the enumerators must run
// 0..N-1 in the order of the array.
template <typename E, std::size_t N> struct EnumNames {
  const char *typeName;
  std::array<const char *, N> names;

  // names.at throws std::out_of_range for a value outside 0..N-1 instead of reading past the
  // array.
  std::string nameOf(E value) const { return names.at(static_cast<std::size_t>(value)); }

  // Linear, exact and case-sensitive match; an unknown name gives nullopt. For example, "dark"
  // gives the AppThemeMode whose value is 2.
  std::optional<E> fromName(const std::string &name) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (name == names[i]) {
        return static_cast<E>(i);
      }
    }
    return std::nullopt;
  }

  // For example, AppLocale::de gives "AppLocale.de".
  QString text(E value) const {
    return QString::fromLatin1(typeName) + u'.' + QString::fromStdString(nameOf(value));
  }
};

// Names in declared order.
constexpr EnumNames<AppThemeMode, 3> kThemeModes{"AppThemeMode", {"system", "light", "dark"}};
constexpr EnumNames<AppLocale, 3> kLocales{"AppLocale", {"system", "en", "de"}};
constexpr EnumNames<HomePageType, 2> kHomePageTypes{"HomePageType", {"expanded", "small"}};
constexpr EnumNames<AutoPasteType, 4> kAutoPasteTypes{
    "AutoPasteType", {"cursorViaClipboard", "clipboard", "none", "cursorLegacy"}};
constexpr EnumNames<LanguageMode, 2> kLanguageModes{"LanguageMode", {"all", "german"}};

} // namespace

std::string enumName(AppThemeMode value) {
  return kThemeModes.nameOf(value);
}
std::string enumName(AppLocale value) {
  return kLocales.nameOf(value);
}
std::string enumName(HomePageType value) {
  return kHomePageTypes.nameOf(value);
}
std::string enumName(AutoPasteType value) {
  return kAutoPasteTypes.nameOf(value);
}
std::string enumName(LanguageMode value) {
  return kLanguageModes.nameOf(value);
}

template <> std::optional<AppThemeMode> enumFromName<AppThemeMode>(const std::string &name) {
  return kThemeModes.fromName(name);
}
template <> std::optional<AppLocale> enumFromName<AppLocale>(const std::string &name) {
  return kLocales.fromName(name);
}
template <> std::optional<HomePageType> enumFromName<HomePageType>(const std::string &name) {
  return kHomePageTypes.fromName(name);
}
template <> std::optional<AutoPasteType> enumFromName<AutoPasteType>(const std::string &name) {
  return kAutoPasteTypes.fromName(name);
}
template <> std::optional<LanguageMode> enumFromName<LanguageMode>(const std::string &name) {
  return kLanguageModes.fromName(name);
}

QString toString(AppThemeMode value) {
  return kThemeModes.text(value);
}
QString toString(AppLocale value) {
  return kLocales.text(value);
}
QString toString(HomePageType value) {
  return kHomePageTypes.text(value);
}
QString toString(AutoPasteType value) {
  return kAutoPasteTypes.text(value);
}
QString toString(LanguageMode value) {
  return kLanguageModes.text(value);
}

// Any value that no case returns for, system included, gives the passed system locale.
QLocale toLocale(AppLocale value, const QLocale &systemLocale) {
  switch (value) {
  case AppLocale::en:
    return QLocale(QStringLiteral("en"));
  case AppLocale::de:
    return QLocale(QStringLiteral("de"));
  case AppLocale::system:
    break;
  }
  return systemLocale;
}

// A missing name and an unknown one both fall back to cursorViaClipboard: "cursorLegacy" gives
// cursorLegacy, but "CursorLegacy" gives the default.
AutoPasteType parseNullableAutoPasteType(const std::optional<std::string> &name) {
  if (!name) {
    return AutoPasteType::cursorViaClipboard;
  }
  return kAutoPasteTypes.fromName(*name).value_or(AutoPasteType::cursorViaClipboard);
}

} // namespace lorvo_db
