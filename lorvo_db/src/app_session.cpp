/*
 * Builds the text form and the JSON form of an application session row, and the text form of its
 * partial row. The text forms use the text_forms record helpers, with fields in column order.
 */
#include "lorvo_db/app_session.h"

#include "lorvo_db/app_sessions_table_companion.h"

#include "text_forms.h"

namespace lorvo_db {

QString AppSession::toString() const {
  using namespace text_forms;
  return record(QStringLiteral("AppSession"), {{QStringLiteral("id"), of(id)},
                                               {QStringLiteral("createdAt"), of(createdAt)},
                                               {QStringLiteral("updatedAt"), of(updatedAt)}});
}

// Keys are the column names in column order; both times become integer milliseconds since the Unix
// epoch.
nlohmann::ordered_json AppSession::toJson() const {
  nlohmann::ordered_json json;
  // The int64 autoincrement key of AppSessionId.
  json["id"] = id.id;
  json["created_at"] = createdAt.toMSecsSinceEpoch();
  json["updated_at"] = updatedAt.toMSecsSinceEpoch();
  return json;
}

QString AppSessionsTableCompanion::toString() const {
  using namespace text_forms;
  return record(QStringLiteral("AppSessionsTableCompanion"),
                {{QStringLiteral("id"), ofPresent(id)},
                 {QStringLiteral("createdAt"), ofPresent(createdAt)},
                 {QStringLiteral("updatedAt"), ofPresent(updatedAt)}});
}

} // namespace lorvo_db
