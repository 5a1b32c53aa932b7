/*
 * Converts AppSettings to and from its stored JSON form and applies partial changes to it.
 * fromData checks the type of each key and throws AppSettingsFormatError naming the key when it
 * does not fit. A missing or null key gets a default of its own, except theme_mode and locale,
 * which are required. No stored data at all gives default-constructed settings.
 */
#include "lorvo_db/app_settings.h"

#include <string>

namespace lorvo_db {

namespace {

using Json = nlohmann::json;

// Every failure of fromData ends here, so each message has one form, e.g. stored settings:
// "floating" is not a boolean.
[[noreturn]] void unreadable(const std::string &key, const std::string &why) {
  throw AppSettingsFormatError("stored settings: \"" + key + "\" " + why);
}

// The value under `key`; none when the key is missing or null (both count as missing).
const Json *field(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The key serves only the message; the caller has already looked the value up.
std::string stringField(const Json &value, const std::string &key) {
  if (!value.is_string()) {
    unreadable(key, "is not a string");
  }
  return value.get<std::string>();
}

// With whenMissing empty the key is required; a present value must be a string that enumFromName
// turns into a value of E.
template <typename E>
E enumField(const Json &object, const char *key, std::optional<E> whenMissing) {
  const Json *value = field(object, key);
  if (value == nullptr) {
    if (!whenMissing) {
      unreadable(key, "is missing");
    }
    return *whenMissing;
  }
  const std::string name = stringField(*value, key);
  const auto parsed = enumFromName<E>(name);
  if (!parsed) {
    unreadable(key, "names no value: \"" + name + "\"");
  }
  return *parsed;
}

// A present value that is not a JSON boolean, such as 1 or "true", throws instead of being
// converted.
bool boolField(const Json &object, const char *key, bool whenMissing) {
  const Json *value = field(object, key);
  if (value == nullptr) {
    return whenMissing;
  }
  if (!value->is_boolean()) {
    unreadable(key, "is not a boolean");
  }
  return value->get<bool>();
}

// A missing key gives the single right-command key; an empty array is kept as no hotkeys.
std::vector<LogicalKeyId> hotkeysField(const Json &object, const char *key) {
  const Json *value = field(object, key);
  if (value == nullptr) {
    return {kRightCommandKey};
  }
  if (!value->is_array()) {
    unreadable(key, "is not an array");
  }
  std::vector<LogicalKeyId> keys;
  for (const Json &element : *value) {
    if (!element.is_number_integer()) {
      unreadable(key, "holds a value that is not an integer");
    }
    // The parser stores non-negative integers as unsigned; one above INT64_MAX, such as
    // 9223372036854775808, is refused before the conversion.
    if (element.is_number_unsigned() && element.get<std::uint64_t>() > INT64_MAX) {
      unreadable(key, "holds an integer out of range");
    }
    keys.push_back(element.get<LogicalKeyId>());
  }
  return keys;
}

} // namespace

// Starts from a full copy, so any field not reassigned below, locale among them, keeps its current
// value.
AppSettings AppSettings::copyWith(const Changes &changes) const {
  AppSettings copy = *this;
  copy.themeMode = changes.themeMode.value_or(themeMode);
  copy.homePageType = changes.homePageType.value_or(homePageType);
  copy.autoPasteType = changes.autoPasteType.value_or(autoPasteType);
  copy.languageMode = changes.languageMode.value_or(languageMode);
  copy.floating = changes.floating.value_or(floating);
  copy.translucent = changes.translucent.value_or(translucent);
  copy.hotkeys = changes.hotkeys.value_or(hotkeys);
  if (changes.inputDeviceId) {
    copy.inputDeviceId = changes.inputDeviceId->value();
  }
  copy.enablePostProcessing = changes.enablePostProcessing.value_or(enablePostProcessing);
  copy.acceptedAppTerms = changes.acceptedAppTerms.value_or(acceptedAppTerms);
  return copy;
}

// ordered_json keeps the keys in this order. Enums are written by name, and an absent input device
// becomes null, which fromData reads back as absent.
nlohmann::ordered_json AppSettings::toData() const {
  nlohmann::ordered_json data;
  data["theme_mode"] = enumName(themeMode);
  data["locale"] = enumName(locale);
  data["home_page_type"] = enumName(homePageType);
  data["auto_paste_type"] = enumName(autoPasteType);
  data["language_mode"] = enumName(languageMode);
  data["floating"] = floating;
  data["translucent"] = translucent;
  data["hotkeys"] = hotkeys;
  data["input_device_id"] =
      inputDeviceId ? nlohmann::ordered_json(inputDeviceId->toStdString()) : nullptr;
  data["enable_post_processing"] = enablePostProcessing;
  data["accepted_app_terms"] = acceptedAppTerms;
  return data;
}

AppSettings AppSettings::fromData(const std::optional<nlohmann::json> &data) {
  if (!data) {
    return {};
  }
  if (!data->is_object()) {
    throw AppSettingsFormatError("stored settings are not a JSON object");
  }
  const Json &object = *data;
  AppSettings settings;
  // Neither key has a fallback, so a record without one of them is refused.
  settings.themeMode = enumField<AppThemeMode>(object, "theme_mode", std::nullopt);
  settings.locale = enumField<AppLocale>(object, "locale", std::nullopt);
  settings.homePageType =
      enumField(object, "home_page_type", std::optional(HomePageType::expanded));
  // Read by hand so that a missing key reaches parseNullableAutoPasteType as none.
  std::optional<std::string> autoPaste;
  if (const Json *value = field(object, "auto_paste_type")) {
    autoPaste = stringField(*value, "auto_paste_type");
  }
  settings.autoPasteType = parseNullableAutoPasteType(autoPaste);
  // A stored record without the key means "all", while a machine without any record gets the
  // default record's "german".
  settings.languageMode = enumField(object, "language_mode", std::optional(LanguageMode::all));
  // Records without these keys get floating off and translucent on.
  settings.floating = boolField(object, "floating", false);
  settings.translucent = boolField(object, "translucent", true);
  settings.hotkeys = hotkeysField(object, "hotkeys");
  // A missing or null key leaves the default value; a present one must be a string.
  if (const Json *value = field(object, "input_device_id")) {
    settings.inputDeviceId = QString::fromStdString(stringField(*value, "input_device_id"));
  }
  settings.enablePostProcessing = boolField(object, "enable_post_processing", true);
  settings.acceptedAppTerms = boolField(object, "accepted_app_terms", false);
  return settings;
}

} // namespace lorvo_db
