#pragma once

#include "blocs/permission/permission_queries.h"

#include "runtime/lifetime.h"
#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace lorvo_app {

// The permission state of another desktop family; nothing fills it.
struct WindowsPermissionResult {
  bool operator==(const WindowsPermissionResult &) const = default;
};

// The state of the program's three grants. It asks once at construction (failures go to the
// uncaught-error handler) and again whenever a screen calls reloadMacosPermissions; there is no
// timer. Main thread.
class PermissionBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(PermissionBloc)

  explicit PermissionBloc(std::shared_ptr<PermissionQueries> permissions);
  ~PermissionBloc() override;

  // Asks for input monitoring, accessibility and the microphone, one after the other, then, when
  // accessibility or input monitoring is missing, why; then publishes the answers with the
  // reasons of the missing grants. A failure reaches the caller and publishes nothing; one that
  // comes after the component was destroyed is dropped.
  QCoro::Task<> reloadMacosPermissions();

  const std::shared_ptr<PermissionQueries> &permissions() const { return permissions_; }

  zorpa_utils::DataSubject<std::optional<MacosPermissionResult>> macosResult{std::nullopt};
  zorpa_utils::DataSubject<std::optional<WindowsPermissionResult>> windowsResult{std::nullopt};

private:
  QCoro::Task<> readPermissions();

  std::shared_ptr<PermissionQueries> permissions_;
  // Ends when the component goes, so that an answer arriving later publishes nothing.
  runtime::Lifetime lifetime_;
};

} // namespace lorvo_app
