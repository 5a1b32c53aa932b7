/*
 * Keeps the development backend's accounts, sessions and next id number in three SQLite tables.
 * The constructor makes the private folder and file, opens the connection and creates any missing
 * table, so every reader and writer can rely on the schema. The readers return rows in rowid
 * order, which is first-insert order. The save methods upsert by key, so an updated row keeps its
 * place. Times are stored as whole milliseconds since the epoch and flags as 0 or 1.
 */
#include "dev_backend/backend_store.h"

#include "platform/paths/private_files.h"

#include <QDir>

namespace dev_backend {

namespace {

using namespace std::chrono;

// Name of the one row of the counters table, which holds the next free id number.
constexpr const char *kNextIdCounter = "next_id";

// duration_cast truncates to whole milliseconds, so a time read back can be up to a millisecond
// off the saved one; 1234.9 ms after the epoch is stored as 1234.
std::int64_t toMilliseconds(system_clock::time_point time) {
  return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

// Inverse of toMilliseconds; the result carries no sub-millisecond part.
system_clock::time_point fromMilliseconds(std::int64_t value) {
  return system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(value)));
}

} // namespace

BackendStore::BackendStore(const QString &folder)
    : filePath_(QDir(folder).filePath(QString::fromLatin1(kFileName))) {
  // The folder must exist before the file can be made in it, and the file before SQLite opens it.
  platform::makePrivateFolder(folder);
  // Made (or narrowed) before SQLite opens it; SQLite gives its journal the file's mode.
  platform::makePrivateFile(filePath_);
  // Any failure to open throws out of the constructor, so a BackendStore never exists without a
  // usable connection.
  connection_ = lorvo_db::SqliteConnection::open(filePath_.toStdString());
  connection_.execute("CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, email TEXT NOT "
                      "NULL UNIQUE, name TEXT NOT NULL, password_hash TEXT NOT NULL, "
                      "use_recordings_for_training INTEGER NOT NULL, created_at TEXT NOT NULL)");
  connection_.execute("CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, token TEXT NOT "
                      "NULL, account_id TEXT NOT NULL, expires_at_ms INTEGER NOT NULL, "
                      "expired INTEGER NOT NULL)");
  connection_.execute(
      "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
}

std::deque<Account> BackendStore::accounts() {
  std::deque<Account> result;
  auto statement = connection_.prepare("SELECT id, email, name, password_hash, "
                                       "use_recordings_for_training, created_at FROM accounts "
                                       "ORDER BY rowid");
  // Columns are read by position in the SELECT order, which matches Account's member order: id,
  // email, name, hash, training flag, creation time.
  while (statement.step()) {
    result.push_back(Account{statement.text(0), statement.text(1), statement.text(2),
                             statement.text(3), statement.int64(4) != 0, statement.text(5)});
  }
  return result;
}

std::deque<Session> BackendStore::sessions() {
  std::deque<Session> result;
  auto statement = connection_.prepare(
      "SELECT id, token, account_id, expires_at_ms, expired FROM sessions ORDER BY rowid");
  while (statement.step()) {
    // The stored expiry comes back through fromMilliseconds, and the 0/1 column comes back as the
    // expired flag.
    result.push_back(Session{statement.text(0), statement.text(1), statement.text(2),
                             fromMilliseconds(statement.int64(3)), statement.int64(4) != 0});
  }
  return result;
}

std::uint64_t BackendStore::nextId() {
  auto statement = connection_.prepare("SELECT value FROM counters WHERE name = ?1");
  statement.bind(1, std::string(kNextIdCounter));
  // With no counter row (a new file, or no id drawn yet) the count starts at 1, like DevBackend's
  // in-memory counter.
  return statement.step() ? static_cast<std::uint64_t>(statement.int64(0)) : 1;
}

void BackendStore::saveAccount(const Account &account) {
  // An upsert rather than INSERT OR REPLACE, which would move the row to the end.
  auto statement = connection_.prepare(
      "INSERT INTO accounts (id, email, name, password_hash, use_recordings_for_training, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(id) DO UPDATE SET "
      "email = excluded.email, name = excluded.name, password_hash = excluded.password_hash, "
      "use_recordings_for_training = excluded.use_recordings_for_training, "
      "created_at = excluded.created_at");
  // The six values bind to ?1 to ?6 in order; the training flag becomes 0 or 1.
  statement.bindAll({account.id, account.email, account.name, account.passwordHash,
                     std::int64_t{account.useRecordingsForTraining ? 1 : 0}, account.createdAt});
  statement.run();
}

void BackendStore::saveSession(const Session &session) {
  auto statement = connection_.prepare(
      "INSERT INTO sessions (id, token, account_id, expires_at_ms, expired) VALUES (?1, ?2, ?3, "
      "?4, ?5) ON CONFLICT(id) DO UPDATE SET token = excluded.token, account_id = "
      "excluded.account_id, expires_at_ms = excluded.expires_at_ms, expired = excluded.expired");
  // expiresAt loses its sub-millisecond part here, so a session read back may expire up to a
  // millisecond earlier than the one in memory.
  statement.bindAll({session.id, session.token, session.accountId,
                     toMilliseconds(session.expiresAt), std::int64_t{session.expired ? 1 : 0}});
  statement.run();
}

void BackendStore::saveNextId(std::uint64_t next) {
  auto statement = connection_.prepare(
      "INSERT INTO counters (name, value) VALUES (?1, ?2) ON CONFLICT(name) DO UPDATE SET "
      "value = excluded.value");
  // SQLite integers are signed 64-bit, so the counter is stored through int64 and cast back in
  // nextId.
  statement.bindAll({std::string(kNextIdCounter), static_cast<std::int64_t>(next)});
  statement.run();
}

void BackendStore::deleteSessions() {
  // Only sessions are removed; accounts and the id counter stay, so later ids do not repeat.
  connection_.execute("DELETE FROM sessions");
}

} // namespace dev_backend
