#pragma once

#include "lorvo_db/app_settings.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"
#include "zorpa_utils/key_value_store.h"
#include "runtime/lifetime.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lorvo_db {

// Owns the user's settings record. It publishes the default record at once, then loads the
// stored record from `store` (key "app_settings") without waiting for it, and stores every change
// as one JSON text. A stored record that cannot be read leaves the defaults and the stored text
// as they are (the failure goes to the uncaught-error handler). A change made before the stored
// record has loaded is lost neither, nor is the stored record: the change shows at once on the
// default record, and when the stored record arrives the change is applied again on top of it
// and the result is published and stored. Main thread.
class AppSettingsBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(AppSettingsBloc)

  static constexpr const char *kStorePrefix = "lorvo_app_settings_v1";
  static constexpr const char *kStoreKey = "app_settings";

  explicit AppSettingsBloc(std::shared_ptr<zorpa_utils::KeyValueStore> store);

  // Publishes `settings` at once, then writes them; completes when written.
  QCoro::Task<> updateAppSettings(AppSettings settings);

  using Change = std::function<AppSettings(const AppSettings &)>;

  // updateAppSettings(change(current)) when a record is present; nothing otherwise.
  QCoro::Task<> updateAppSettingsBuilder(Change change);

  const std::shared_ptr<zorpa_utils::KeyValueStore> store;
  zorpa_utils::DataSubject<std::optional<AppSettings>> appSettings{std::nullopt};

private:
  QCoro::Task<> loadStoredSettings();
  QCoro::Task<> publishAndStore(AppSettings settings);

  bool loaded_ = false;
  // Changes made before the stored record arrived, in call order; replayed on top of it.
  std::vector<Change> earlyChanges_;
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_db
