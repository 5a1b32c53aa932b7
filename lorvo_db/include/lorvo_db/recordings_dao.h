#pragma once

#include "lorvo_db/database_connection.h"
#include "lorvo_db/recording.h"
#include "lorvo_db/recordings_table_companion.h"
#include "lorvo_db/watched_query.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_db {

// An update named a recording that is not (or no longer) in the table.
class RecordingNotFoundError : public std::runtime_error {
public:
  explicit RecordingNotFoundError(const std::string &id)
      : std::runtime_error("recording " + id + " not found") {}
};

// Queries of the table "recordings". Every value is bound as a statement parameter. Called on
// the main thread; results arrive there.
class RecordingsDao {
public:
  explicit RecordingsDao(std::shared_ptr<DatabaseConnection> connection);

  // Inserts the partial row and returns the stored row with its defaults filled in. Without an
  // id a new random UUID is stored. Fails before writing anything when a column without default
  // is missing (cloudRecordingId, sessionId, model, generatedText, status, fileType, duration).
  QCoro::Task<Recording> insertRecording(RecordingsTableCompanion companion);

  QCoro::Task<std::optional<Recording>> getRecording(RecordingId id);

  // The row with `id` (or none), at once and after every change of the table.
  WatchedQuery<std::optional<Recording>> streamRecording(RecordingId id);

  // All rows, or those of one application session, oldest first; rows stored in the same second
  // keep the order in which they were inserted.
  WatchedQuery<std::vector<Recording>>
  streamRecordings(std::optional<AppSessionId> sessionId = std::nullopt);

  // Writes the present columns of the row with the companion's id, and updated_at = now (to the
  // second, from the program's clock). The id is required. Fails with RecordingNotFoundError when
  // no row has that id, so that a lost edit does not pass unnoticed.
  QCoro::Task<> updateRecording(RecordingsTableCompanion companion);

  // Deletes the row with the companion's id. The id is required; a missing row is no error.
  QCoro::Task<> deleteRecording(RecordingsTableCompanion companion);

  QCoro::Task<> deleteAllRecordings();

private:
  std::shared_ptr<DatabaseConnection> connection_;
};

} // namespace lorvo_db
