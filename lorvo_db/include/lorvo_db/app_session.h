#pragma once

#include "lorvo_db/recording_id.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace lorvo_db {

// One row of the table "app_sessions": one signed-in start of the program.
struct AppSession {
  AppSessionId id;
  QDateTime createdAt;
  QDateTime updatedAt;

  // "AppSession(id: ..., createdAt: ..., updatedAt: ...)"
  QString toString() const;
  nlohmann::ordered_json toJson() const;

  bool operator==(const AppSession &) const = default;
};

} // namespace lorvo_db
