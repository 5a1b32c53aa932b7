#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lorvo_db {

// A value bound to a statement parameter. Every value reaches SQLite through a bind call, never
// as part of the SQL text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// One prepared statement (RAII over sqlite3_stmt). Not copyable; used on the thread that owns its
// connection.
class SqliteStatement {
public:
  SqliteStatement(sqlite3 *db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement &&other) noexcept;
  SqliteStatement &operator=(SqliteStatement &&other) noexcept;
  SqliteStatement(const SqliteStatement &) = delete;
  SqliteStatement &operator=(const SqliteStatement &) = delete;

  // Parameters are numbered from 1, as in SQLite.
  void bind(int index, const SqlValue &value);
  void bindAll(const std::vector<SqlValue> &values);

  // Runs to the next row; false when the statement is done.
  bool step();
  // Steps until done; for statements that return no rows.
  void run();
  void reset();

  int columnCount() const;
  bool isNull(int column) const;
  std::int64_t int64(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;

private:
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *stmt_ = nullptr;
};

} // namespace lorvo_db
