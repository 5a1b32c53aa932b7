/*
 * Collects the rowids changed per table. Once more than kMostTrackedRows entries have been added,
 * it collapses into "everything", and from then on add and merge do nothing. rowids returns each
 * table's ids sorted and without duplicates.
 */
#include "lorvo_db/row_changes.h"

#include <algorithm>

namespace lorvo_db {

std::vector<std::int64_t> RowChanges::rowids(const std::string &table) const {
  const auto found = rowids_.find(table);
  if (found == rowids_.end()) {
    return {};
  }
  // The stored list keeps duplicates and is only cleaned on a copy: stored 5, 3, 5 gives 3, 5.
  std::vector<std::int64_t> sorted = found->second;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

void RowChanges::add(const std::string &table, std::int64_t rowid) {
  if (everything_) {
    return;
  }
  rowids_[table].push_back(rowid);
  ++count_;
  limit();
}

void RowChanges::merge(const RowChanges &other) {
  if (everything_) {
    return;
  }
  // When the other side already means everything, this one becomes everything too, dropping its
  // own ids.
  if (other.everything_) {
    *this = everything();
    return;
  }
  for (const auto &[table, rowids] : other.rowids_) {
    auto &mine = rowids_[table];
    mine.insert(mine.end(), rowids.begin(), rowids.end());
    count_ += rowids.size();
  }
  limit();
}

void RowChanges::limit() {
  // count_ counts duplicates as well, so the limit can be reached before that many distinct rows
  // have changed.
  if (count_ > kMostTrackedRows) {
    *this = everything();
  }
}

} // namespace lorvo_db
