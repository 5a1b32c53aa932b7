#pragma once

#include <QLocale>
#include <QString>

#include <optional>
#include <string>

namespace lorvo_db {

// The enumerations of the settings, each in its declared order (compared by position).
enum class AppThemeMode { system, light, dark };
enum class AppLocale { system, en, de };
enum class HomePageType { expanded, small };
enum class AutoPasteType { cursorViaClipboard, clipboard, none, cursorLegacy };
enum class LanguageMode { all, german };

// Value names, as stored in JSON ("cursorViaClipboard").
std::string enumName(AppThemeMode value);
std::string enumName(AppLocale value);
std::string enumName(HomePageType value);
std::string enumName(AutoPasteType value);
std::string enumName(LanguageMode value);

// The value named `name`, or none.
template <typename E> std::optional<E> enumFromName(const std::string &name);
template <> std::optional<AppThemeMode> enumFromName<AppThemeMode>(const std::string &name);
template <> std::optional<AppLocale> enumFromName<AppLocale>(const std::string &name);
template <> std::optional<HomePageType> enumFromName<HomePageType>(const std::string &name);
template <> std::optional<AutoPasteType> enumFromName<AutoPasteType>(const std::string &name);
template <> std::optional<LanguageMode> enumFromName<LanguageMode>(const std::string &name);

// Text forms: the type name, a point and the value name ("AutoPasteType.none").
QString toString(AppThemeMode value);
QString toString(AppLocale value);
QString toString(HomePageType value);
QString toString(AutoPasteType value);
QString toString(LanguageMode value);

// The locale of the user interface: `system` gives `systemLocale`, `en` "en", `de` "de".
QLocale toLocale(AppLocale value, const QLocale &systemLocale);

// The first value, in declared order, whose name is `name`; cursorViaClipboard when none matches
// (also for no name).
AutoPasteType parseNullableAutoPasteType(const std::optional<std::string> &name);

} // namespace lorvo_db
