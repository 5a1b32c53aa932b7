#pragma once

#include "lorvo_server/lorvo_backend_models.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include "runtime/lifetime.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace lorvo_app {

// The user's settings kept by the backend.
struct UserSettings {
  bool useRecordingsForTraining = false;
  bool operator==(const UserSettings &) const = default;
};

// The signed-in user and the user's backend settings, read from the backend at construction
// (failures go to the uncaught-error handler) and whenever a screen refreshes. Main thread.
class UserBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(UserBloc)

  explicit UserBloc(std::shared_ptr<lorvo_server::LorvoBackendBloc> backend);
  ~UserBloc() override;

  // Reads the user and publishes it, then reads the user settings and publishes them. A reply
  // outside 2xx, or one without a body, fails the refresh at that step (std::runtime_error);
  // the holders keep what they had. A failure after the component was destroyed is dropped.
  QCoro::Task<> refreshData();

  const std::shared_ptr<lorvo_server::LorvoBackendBloc> backend;
  zorpa_utils::DataSubject<std::optional<lorvo_server::AuthUser>> user{std::nullopt};
  zorpa_utils::DataSubject<std::optional<UserSettings>> userSettings{std::nullopt};

private:
  QCoro::Task<> readUserAndSettings();

  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
