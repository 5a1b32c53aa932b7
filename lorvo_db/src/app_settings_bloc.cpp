#include "lorvo_db/app_settings_bloc.h"

#include "zorpa_utils/tasks.h"

#include <stdexcept>
#include <string>

namespace lorvo_db {

AppSettingsBloc::AppSettingsBloc(std::shared_ptr<zorpa_utils::KeyValueStore> store)
    : store(std::move(store)) {
  if (!this->store) {
    throw std::invalid_argument("the settings component needs a store");
  }
  appSettings.add(AppSettings());
  zorpa_utils::fireAndForget(loadStoredSettings(), "loading the stored settings");
}

QCoro::Task<> AppSettingsBloc::loadStoredSettings() {
  const zorpa_utils::LifetimeRef alive(lifetime_);
  auto storeRef = store;
  // Awaited tasks live in named locals (GCC 12 can destroy a failing temporary twice).
  auto read = storeRef->getString(kStoreKey);
  const std::optional<std::string> text = co_await read;
  if (!alive.alive() || changedLocally_) {
    // Gone, or the user changed a setting meanwhile: that change is newer than the stored record.
    co_return;
  }
  if (!text) {
    appSettings.add(AppSettings());
    co_return;
  }
  nlohmann::json data;
  try {
    data = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error &error) {
    throw AppSettingsFormatError(std::string("stored settings are not JSON: ") + error.what());
  }
  appSettings.add(AppSettings::fromData(data));
}

QCoro::Task<> AppSettingsBloc::updateAppSettings(AppSettings settings) {
  changedLocally_ = true;
  appSettings.add(settings);
  auto storeRef = store;
  auto written = storeRef->setString(kStoreKey, settings.toData().dump());
  co_await written;
}

QCoro::Task<>
AppSettingsBloc::updateAppSettingsBuilder(std::function<AppSettings(const AppSettings &)> change) {
  const std::optional<AppSettings> &current = appSettings.value();
  if (!current) {
    co_return;
  }
  auto update = updateAppSettings(change(*current));
  co_await update;
}

} // namespace lorvo_db
