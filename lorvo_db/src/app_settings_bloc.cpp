#include "lorvo_db/app_settings_bloc.h"

#include "runtime/tasks.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace lorvo_db {

namespace {

// The fields in which `changed` differs from `base`, written onto `target`. This is what a whole
// record handed to updateAppSettings changed.
AppSettings withChangedFields(const AppSettings &base, const AppSettings &changed,
                              AppSettings target) {
  auto take = [](const auto &before, const auto &after, auto &into) {
    if (after != before) {
      into = after;
    }
  };
  take(base.themeMode, changed.themeMode, target.themeMode);
  take(base.locale, changed.locale, target.locale);
  take(base.homePageType, changed.homePageType, target.homePageType);
  take(base.autoPasteType, changed.autoPasteType, target.autoPasteType);
  take(base.languageMode, changed.languageMode, target.languageMode);
  take(base.floating, changed.floating, target.floating);
  take(base.translucent, changed.translucent, target.translucent);
  take(base.hotkeys, changed.hotkeys, target.hotkeys);
  take(base.inputDeviceId, changed.inputDeviceId, target.inputDeviceId);
  take(base.enablePostProcessing, changed.enablePostProcessing, target.enablePostProcessing);
  take(base.acceptedAppTerms, changed.acceptedAppTerms, target.acceptedAppTerms);
  return target;
}

} // namespace

AppSettingsBloc::AppSettingsBloc(std::shared_ptr<zorpa_utils::KeyValueStore> store)
    : store(std::move(store)) {
  if (!this->store) {
    throw std::invalid_argument("the settings component needs a store");
  }
  appSettings.add(AppSettings());
  runtime::fireAndForget(loadStoredSettings(), "loading the stored settings");
}

QCoro::Task<> AppSettingsBloc::loadStoredSettings() {
  const runtime::LifetimeRef alive(lifetime_);
  auto storeRef = store;
  // Awaited tasks live in named locals (GCC 12 can destroy a failing temporary twice).
  auto read = storeRef->getString(kStoreKey);
  std::optional<std::string> text;
  try {
    text = co_await read;
  } catch (...) {
    if (alive.alive()) {
      // Nothing will arrive: the early changes stay where they are, on the default record.
      loaded_ = true;
      earlyChanges_.clear();
    }
    throw;
  }
  if (!alive.alive()) {
    co_return;
  }
  loaded_ = true;
  const std::vector<Change> changes = std::exchange(earlyChanges_, {});
  if (!text) {
    // Nothing stored: the current record is the default one with the early changes (if any),
    // which those changes have stored already.
    if (changes.empty()) {
      appSettings.add(AppSettings());
    }
    co_return;
  }
  nlohmann::json data;
  try {
    data = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error &error) {
    throw AppSettingsFormatError(std::string("stored settings are not JSON: ") + error.what());
  }
  AppSettings settings = AppSettings::fromData(data);
  if (changes.empty()) {
    appSettings.add(std::move(settings));
    co_return;
  }
  for (const Change &change : changes) {
    settings = change(settings);
  }
  auto stored = publishAndStore(std::move(settings));
  co_await stored;
}

QCoro::Task<> AppSettingsBloc::updateAppSettings(AppSettings settings) {
  if (!loaded_) {
    const std::optional<AppSettings> &current = appSettings.value();
    earlyChanges_.push_back(
        [base = current.value_or(AppSettings()), changed = settings](const AppSettings &onto) {
          return withChangedFields(base, changed, onto);
        });
  }
  auto stored = publishAndStore(std::move(settings));
  co_await stored;
}

QCoro::Task<> AppSettingsBloc::updateAppSettingsBuilder(Change change) {
  const std::optional<AppSettings> &current = appSettings.value();
  if (!current) {
    co_return;
  }
  AppSettings next = change(*current);
  if (!loaded_) {
    // The change itself is replayed, so that it means on the stored record what it meant here.
    earlyChanges_.push_back(std::move(change));
  }
  auto stored = publishAndStore(std::move(next));
  co_await stored;
}

QCoro::Task<> AppSettingsBloc::publishAndStore(AppSettings settings) {
  appSettings.add(settings);
  auto storeRef = store;
  auto written = storeRef->setString(kStoreKey, settings.toData().dump());
  co_await written;
}

} // namespace lorvo_db
