#pragma once

#include "lorvo_db/recording.h"
#include "lorvo_db/row_changes.h"
#include "lorvo_db/sqlite_connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lorvo_db {

// A watched list of recordings (all, or those of one application session; oldest first, rows of
// the same second in insert order) that keeps its rows on the database worker between runs.
// After a write it re-reads only the rows the write touched and puts what became of them in
// place, so an insert into a long list builds one row instead of all of them. When the changes
// were not seen row by row, or the list's length no longer matches the table's (a row replaced
// through a conflict, which SQLite does not report), it reads the whole list afresh.
class RecordingListFollower {
public:
  explicit RecordingListFollower(std::optional<std::int64_t> sessionKey);

  // One run of the watch. A run that fails forgets the kept rows, so the next one reads afresh.
  std::vector<Recording> operator()(SqliteConnection &db, const RowChanges &changes);

private:
  struct Entry {
    std::int64_t createdAt = 0;
    std::int64_t rowid = 0;
    Recording row;
  };

  void readAll(SqliteConnection &db);
  void reread(SqliteConnection &db, const std::vector<std::int64_t> &rowids);
  std::int64_t countRows(SqliteConnection &db) const;
  // " WHERE session_id = ?" or "", with `connector` instead of WHERE after another condition.
  std::string sessionCondition(const char *connector) const;

  std::optional<std::int64_t> sessionKey_;
  bool loaded_ = false;
  std::vector<Entry> entries_; // in list order
};

} // namespace lorvo_db
