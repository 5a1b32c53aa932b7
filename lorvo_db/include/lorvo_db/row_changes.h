#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lorvo_db {

// The rows that writes touched since a watched query last ran, by table and rowid. A row counts
// whether it was inserted, updated or deleted, so a query that follows a table re-reads these
// rows to learn what became of them. `everything()` stands for changes that were not seen row by
// row (the first run, a write of many rows, a delete that emptied a table at once): a query must
// then read afresh.
class RowChanges {
public:
  // Beyond this many rows of one write or of one watch's pending changes, re-reading them one by
  // one costs about what reading afresh does, so they count as everything.
  static constexpr std::size_t kMostTrackedRows = 256;

  static RowChanges everything() {
    RowChanges changes;
    changes.everything_ = true;
    return changes;
  }

  bool isEverything() const { return everything_; }
  bool empty() const { return !everything_ && rowids_.empty(); }

  // The touched rowids of `table`, ascending, each once. Meaningless when isEverything().
  std::vector<std::int64_t> rowids(const std::string &table) const;

  void add(const std::string &table, std::int64_t rowid);
  void merge(const RowChanges &other);

private:
  void limit();

  bool everything_ = false;
  std::size_t count_ = 0;
  std::map<std::string, std::vector<std::int64_t>> rowids_;
};

} // namespace lorvo_db
