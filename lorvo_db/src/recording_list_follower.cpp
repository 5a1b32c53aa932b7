/*
 * Follows a recording list across watch runs, keeping each row with its created_at and rowid so
 * that a changed row can be put back in place by binary search instead of re-sorting the whole
 * list.
 */
#include "recording_list_follower.h"

#include "recording_rows.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace lorvo_db {

namespace {

const std::string kRecordingsTableName = "recordings";

} // namespace

RecordingListFollower::RecordingListFollower(std::optional<std::int64_t> sessionKey)
    : sessionKey_(sessionKey) {}

std::vector<Recording> RecordingListFollower::operator()(SqliteConnection &db,
                                                         const RowChanges &changes) {
  // Any failure clears the kept rows and rethrows, so the list never goes on from a half-updated
  // state.
  try {
    if (!loaded_ || changes.isEverything()) {
      readAll(db);
    } else {
      reread(db, changes.rowids(kRecordingsTableName));
      // This count check catches rows that the changes did not list; for example, 10 kept rows
      // against 11 in the table force a full read.
      if (countRows(db) != static_cast<std::int64_t>(entries_.size())) {
        readAll(db);
      }
    }
  } catch (...) {
    loaded_ = false;
    entries_.clear();
    throw;
  }
  std::vector<Recording> rows;
  rows.reserve(entries_.size());
  for (const Entry &entry : entries_) {
    rows.push_back(entry.row);
  }
  return rows;
}

std::string RecordingListFollower::sessionCondition(const char *connector) const {
  return sessionKey_ ? std::string(connector) + " session_id = ?" : std::string();
}

void RecordingListFollower::readAll(SqliteConnection &db) {
  // rowid breaks ties of created_at (whole seconds): it grows with every insert.
  auto statement = db.prepare(std::string("SELECT ") + kRecordingColumns +
                              ", rowid FROM recordings" + sessionCondition(" WHERE") +
                              " ORDER BY created_at ASC, rowid ASC");
  if (sessionKey_) {
    statement.bind(1, *sessionKey_);
  }
  std::vector<Entry> entries;
  LocalTimes times;
  while (statement.step()) {
    // The rowid column is selected right after the recording columns, so it sits at index
    // kRecordingColumnCount.
    entries.push_back({statement.int64(kRecordingCreatedAtColumn),
                       statement.int64(kRecordingColumnCount), readRecording(statement, times)});
  }
  entries_ = std::move(entries);
  loaded_ = true;
}

void RecordingListFollower::reread(SqliteConnection &db, const std::vector<std::int64_t> &rowids) {
  if (rowids.empty()) {
    return;
  }
  // Every touched row is dropped first, so one that was deleted or left this session's list stays
  // out; binary_search needs rowids in ascending order.
  std::erase_if(entries_, [&](const Entry &entry) {
    return std::binary_search(rowids.begin(), rowids.end(), entry.rowid);
  });
  auto statement = db.prepare(std::string("SELECT ") + kRecordingColumns +
                              " FROM recordings WHERE rowid = ?" + sessionCondition(" AND"));
  LocalTimes times;
  for (const std::int64_t rowid : rowids) {
    // The one prepared statement is reset and bound again for each rowid.
    statement.reset();
    statement.bind(1, rowid);
    if (sessionKey_) {
      statement.bind(2, *sessionKey_);
    }
    if (!statement.step()) {
      continue; // deleted, or not (or no longer) in this list
    }
    Entry entry{statement.int64(kRecordingCreatedAtColumn), rowid, readRecording(statement, times)};
    // Ordering by (createdAt, rowid) matches the ORDER BY of readAll; for example, with equal
    // createdAt, rowid 7 goes after rowid 5.
    const auto place =
        std::lower_bound(entries_.begin(), entries_.end(), entry, [](const Entry &a, const Entry &b) {
          return std::tie(a.createdAt, a.rowid) < std::tie(b.createdAt, b.rowid);
        });
    entries_.insert(place, std::move(entry));
  }
}

std::int64_t RecordingListFollower::countRows(SqliteConnection &db) const {
  // The same session condition as readAll, so the count compares with entries_.size().
  auto statement =
      db.prepare(std::string("SELECT count(*) FROM recordings") + sessionCondition(" WHERE"));
  if (sessionKey_) {
    statement.bind(1, *sessionKey_);
  }
  // count(*) always yields exactly one row, so the result of step is not checked.
  statement.step();
  return statement.int64(0);
}

} // namespace lorvo_db
