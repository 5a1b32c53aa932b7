/*
 * Tests the settings record: its default values, conversion to and from JSON, how missing, null or
 * malformed keys are read, copyWith, the text forms of the enums and the mapping to a UI locale.
 * The helpers start from one complete stored record in which every value differs from the default,
 * then remove or replace a single key to build each case.
 */
#include "lorvo_db/app_settings.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <string>
#include <vector>

using namespace lorvo_db;
using nlohmann::json;

namespace {

// A complete stored record with no default value anywhere.
json storedRecord() {
  // No value here equals its default, so a key that falls back to its default is visible in the
  // result.
  return json::parse(R"({
    "theme_mode": "dark", "locale": "de", "home_page_type": "small",
    "auto_paste_type": "cursorLegacy", "language_mode": "all", "floating": true,
    "translucent": false, "hotkeys": [8589934848, 97], "input_device_id": "mic-2",
    "enable_post_processing": false, "accepted_app_terms": true})");
}

// The record is taken by value, so each call edits a fresh copy and leaves storedRecord untouched.
json without(json record, const std::string &key) {
  record.erase(key);
  return record;
}

// Setting a key to nullptr stores an explicit JSON null; this is distinct from removing the key.
json with(json record, const std::string &key, json value) {
  record[key] = std::move(value);
  return record;
}

} // namespace

TEST(AppSettings, DefaultRecord) {
  const AppSettings defaults;
  EXPECT_EQ(defaults.themeMode, AppThemeMode::system);
  EXPECT_EQ(defaults.locale, AppLocale::system);
  EXPECT_EQ(defaults.homePageType, HomePageType::expanded);
  EXPECT_EQ(defaults.autoPasteType, AutoPasteType::cursorViaClipboard);
  EXPECT_EQ(defaults.languageMode, LanguageMode::german);
  EXPECT_FALSE(defaults.floating);
  EXPECT_TRUE(defaults.translucent);
  EXPECT_EQ(defaults.hotkeys, std::vector<LogicalKeyId>{0x200000107});
  EXPECT_EQ(defaults.inputDeviceId, std::nullopt);
  EXPECT_TRUE(defaults.enablePostProcessing);
  EXPECT_FALSE(defaults.acceptedAppTerms);
  // Nothing stored reads as the default record.
  EXPECT_EQ(AppSettings::fromData(std::nullopt), defaults);
}

TEST(AppSettings, StoredJsonHasTheKeysInOrderAndReadsBackEqual) {
  const AppSettings settings = AppSettings::fromData(storedRecord());
  // ordered_json keeps keys in the order toData inserts them, which is what the key-order check
  // compares.
  const nlohmann::ordered_json data = settings.toData();
  std::vector<std::string> keys;
  for (const auto &[key, value] : data.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"theme_mode", "locale", "home_page_type",
                                            "auto_paste_type", "language_mode", "floating",
                                            "translucent", "hotkeys", "input_device_id",
                                            "enable_post_processing", "accepted_app_terms"}));
  // The round trip adds, drops and changes nothing, because the parsed output equals the input
  // record.
  EXPECT_EQ(json::parse(data.dump()), storedRecord());
  EXPECT_EQ(AppSettings::fromData(json::parse(data.dump())), settings);

  const AppSettings defaults;
  // An absent device id is written as JSON null rather than being left out, and it reads back
  // equal.
  EXPECT_TRUE(defaults.toData()["input_device_id"].is_null());
  EXPECT_EQ(AppSettings::fromData(json::parse(defaults.toData().dump())), defaults);
}

TEST(AppSettings, MissingOrNullKeysTakeTheirReadingDefaults) {
  struct Case {
    std::string key;
    // A null here means each check runs twice: once with the key removed and once with it set to
    // JSON null.
    json value; // null: the key is removed instead
    std::function<bool(const AppSettings &)> holds;
  };
  const std::vector<Case> cases{
      {"home_page_type", nullptr, [](auto &s) { return s.homePageType == HomePageType::expanded; }},
      {"auto_paste_type", nullptr,
       [](auto &s) { return s.autoPasteType == AutoPasteType::cursorViaClipboard; }},
      {"auto_paste_type", "teleport",
       [](auto &s) { return s.autoPasteType == AutoPasteType::cursorViaClipboard; }},
      {"language_mode", nullptr, [](auto &s) { return s.languageMode == LanguageMode::all; }},
      {"floating", nullptr, [](auto &s) { return !s.floating; }},
      {"translucent", nullptr, [](auto &s) { return s.translucent; }},
      {"hotkeys", nullptr,
       [](auto &s) { return s.hotkeys == std::vector<LogicalKeyId>{kRightCommandKey}; }},
      {"hotkeys", json::array(), [](auto &s) { return s.hotkeys.empty(); }},
      {"input_device_id", nullptr, [](auto &s) { return !s.inputDeviceId.has_value(); }},
      {"enable_post_processing", nullptr, [](auto &s) { return s.enablePostProcessing; }},
      {"accepted_app_terms", nullptr, [](auto &s) { return !s.acceptedAppTerms; }},
  };
  for (const auto &c : cases) {
    // Builds the one or two records to check for this case.
    const std::vector<json> records = c.value.is_null()
                                          ? std::vector<json>{without(storedRecord(), c.key),
                                                              with(storedRecord(), c.key, nullptr)}
                                          : std::vector<json>{with(storedRecord(), c.key, c.value)};
    for (const json &record : records) {
      EXPECT_TRUE(c.holds(AppSettings::fromData(record))) << c.key << ": " << record.dump();
    }
  }
}

TEST(AppSettings, UnreadableRecordsAreRefused) {
  // theme_mode and locale are required. Unknown text for theme, locale, home page or language mode
  // is refused. Wrong JSON types are refused everywhere, and so are fractional hotkey ids.
  const std::vector<std::pair<const char *, json>> cases{
      {"no theme_mode", without(storedRecord(), "theme_mode")},
      {"null theme_mode", with(storedRecord(), "theme_mode", nullptr)},
      {"no locale", without(storedRecord(), "locale")},
      {"null locale", with(storedRecord(), "locale", nullptr)},
      {"unknown theme", with(storedRecord(), "theme_mode", "sepia")},
      {"unknown locale", with(storedRecord(), "locale", "fr")},
      {"unknown home page", with(storedRecord(), "home_page_type", "huge")},
      {"unknown language mode", with(storedRecord(), "language_mode", "english")},
      {"theme as number", with(storedRecord(), "theme_mode", 1)},
      {"auto paste as number", with(storedRecord(), "auto_paste_type", 2)},
      {"floating as text", with(storedRecord(), "floating", "true")},
      {"translucent as number", with(storedRecord(), "translucent", 0)},
      {"hotkeys not an array", with(storedRecord(), "hotkeys", 97)},
      {"hotkey as text", with(storedRecord(), "hotkeys", json::array({97, "b"}))},
      {"hotkey as fraction", with(storedRecord(), "hotkeys", json::array({97.5}))},
      {"device as number", with(storedRecord(), "input_device_id", 3)},
      {"terms as text", with(storedRecord(), "accepted_app_terms", "yes")},
      {"not an object", json::array({1, 2})},
      {"a string", json("theme_mode")},
  };
  for (const auto &[name, record] : cases) {
    EXPECT_THROW(AppSettings::fromData(record), AppSettingsFormatError) << name;
  }
}

TEST(AppSettings, CopyWithReplacesGivenFieldsAndNeverTheLocale) {
  const AppSettings base = AppSettings::fromData(storedRecord());
  // An empty change set yields an equal copy.
  EXPECT_EQ(base.copyWith({}), base);

  // The locale is not in this change set, and it stays de.
  const AppSettings changed = base.copyWith({.themeMode = AppThemeMode::light,
                                             .homePageType = HomePageType::expanded,
                                             .autoPasteType = AutoPasteType::none,
                                             .languageMode = LanguageMode::german,
                                             .floating = false,
                                             .translucent = true,
                                             .hotkeys = std::vector<LogicalKeyId>{1, 2},
                                             .enablePostProcessing = true,
                                             .acceptedAppTerms = false});
  EXPECT_EQ(changed.themeMode, AppThemeMode::light);
  EXPECT_EQ(changed.locale, AppLocale::de) << "the locale is always copied";
  EXPECT_EQ(changed.homePageType, HomePageType::expanded);
  EXPECT_EQ(changed.autoPasteType, AutoPasteType::none);
  EXPECT_EQ(changed.languageMode, LanguageMode::german);
  EXPECT_FALSE(changed.floating);
  EXPECT_TRUE(changed.translucent);
  EXPECT_EQ(changed.hotkeys, (std::vector<LogicalKeyId>{1, 2}));
  EXPECT_EQ(changed.inputDeviceId, QStringLiteral("mic-2")) << "not given: kept";
  EXPECT_TRUE(changed.enablePostProcessing);
  EXPECT_FALSE(changed.acceptedAppTerms);

  using Device = zorpa_utils::SelectedValue<QString>;
  // A SelectedValue holding nullopt clears the device, while leaving the field out keeps it; this
  // distinction lets a change set the id to none.
  EXPECT_EQ(base.copyWith({.inputDeviceId = Device(std::nullopt)}).inputDeviceId, std::nullopt);
  EXPECT_EQ(base.copyWith({.inputDeviceId = Device(QStringLiteral("usb"))}).inputDeviceId,
            QStringLiteral("usb"));
}

TEST(AppSettingsEnums, TextFormsNamesAndParsing) {
  // The text form is the enum's type name, a dot, then the value name.
  EXPECT_EQ(toString(AutoPasteType::none), QStringLiteral("AutoPasteType.none"));
  EXPECT_EQ(toString(AppThemeMode::dark), QStringLiteral("AppThemeMode.dark"));
  EXPECT_EQ(toString(AppLocale::en), QStringLiteral("AppLocale.en"));
  EXPECT_EQ(toString(HomePageType::small), QStringLiteral("HomePageType.small"));
  EXPECT_EQ(toString(LanguageMode::german), QStringLiteral("LanguageMode.german"));

  // Parsing matches names exactly: a different case, an empty string and no text all give
  // cursorViaClipboard.
  const std::pair<std::optional<std::string>, AutoPasteType> parses[] = {
      {"cursorViaClipboard", AutoPasteType::cursorViaClipboard},
      {"clipboard", AutoPasteType::clipboard},
      {"none", AutoPasteType::none},
      {"cursorLegacy", AutoPasteType::cursorLegacy},
      {"Clipboard", AutoPasteType::cursorViaClipboard},
      {"", AutoPasteType::cursorViaClipboard},
      {std::nullopt, AutoPasteType::cursorViaClipboard},
  };
  for (const auto &[text, expected] : parses) {
    EXPECT_EQ(parseNullableAutoPasteType(text), expected) << text.value_or("<none>");
  }
  // Declared order is the comparison order.
  EXPECT_LT(AutoPasteType::cursorViaClipboard, AutoPasteType::cursorLegacy);
  EXPECT_LT(HomePageType::expanded, HomePageType::small);
}

TEST(AppSettingsEnums, LocaleOfTheUserInterface) {
  // AppLocale::system returns the given system locale unchanged, while en and de map to fixed
  // languages regardless of the system locale.
  const QLocale system(QLocale::French, QLocale::Canada);
  EXPECT_EQ(toLocale(AppLocale::system, system), system);
  EXPECT_EQ(toLocale(AppLocale::en, system).language(), QLocale::English);
  EXPECT_EQ(toLocale(AppLocale::de, system).language(), QLocale::German);
}
