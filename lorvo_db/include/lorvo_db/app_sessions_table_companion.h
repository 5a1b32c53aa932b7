#pragma once

#include "lorvo_db/recording_id.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace lorvo_db {

// A partial row of "app_sessions"; only present columns are written.
struct AppSessionsTableCompanion {
  std::optional<AppSessionId> id{};
  std::optional<QDateTime> createdAt{};
  std::optional<QDateTime> updatedAt{};

  // "AppSessionsTableCompanion(id: ..., createdAt: ..., updatedAt: ...)"
  QString toString() const;

  bool operator==(const AppSessionsTableCompanion &) const = default;
};

} // namespace lorvo_db
