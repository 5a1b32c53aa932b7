#pragma once

#include "lorvo_db/app_settings_enums.h"

#include "zorpa_utils/selected_value.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lorvo_db {

// The number under which a key of the hotkey is stored (the logical key id).
using LogicalKeyId = std::int64_t;
// The right Command key: the default hotkey.
inline constexpr LogicalKeyId kRightCommandKey = 0x200000107;

// A stored settings record that cannot be read: not JSON, not an object, a required key missing,
// a name that is no value of its enumeration, or a value of the wrong JSON type.
class AppSettingsFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The user's settings: one immutable record per user of the machine. The field defaults are the
// default record.
struct AppSettings {
  AppThemeMode themeMode = AppThemeMode::system;
  AppLocale locale = AppLocale::system;
  HomePageType homePageType = HomePageType::expanded;
  AutoPasteType autoPasteType = AutoPasteType::cursorViaClipboard;
  LanguageMode languageMode = LanguageMode::german;
  bool floating = false;
  bool translucent = true;
  std::vector<LogicalKeyId> hotkeys{kRightCommandKey};
  // Absent: the system's default input device.
  std::optional<QString> inputDeviceId;
  bool enablePostProcessing = true;
  bool acceptedAppTerms = false;

  // The replacements of copyWith; a field left empty keeps its value. The locale is always
  // copied. `inputDeviceId` set to SelectedValue(none) clears the device.
  struct Changes {
    std::optional<AppThemeMode> themeMode{};
    std::optional<HomePageType> homePageType{};
    std::optional<AutoPasteType> autoPasteType{};
    std::optional<LanguageMode> languageMode{};
    std::optional<bool> floating{};
    std::optional<bool> translucent{};
    std::optional<std::vector<LogicalKeyId>> hotkeys{};
    std::optional<zorpa_utils::SelectedValue<QString>> inputDeviceId{};
    std::optional<bool> enablePostProcessing{};
    std::optional<bool> acceptedAppTerms{};
  };

  // settings.copyWith({.floating = true})
  AppSettings copyWith(const Changes &changes) const;

  // The stored JSON object, keys in their stored order.
  nlohmann::ordered_json toData() const;
  // The record read from `data`; none gives the default record. Throws AppSettingsFormatError.
  static AppSettings fromData(const std::optional<nlohmann::json> &data);

  bool operator==(const AppSettings &) const = default;
};

} // namespace lorvo_db
