#pragma once

#include "dev_backend/accounts.h"

#include "lorvo_db/sqlite_connection.h"

#include <QString>

#include <cstdint>
#include <deque>

namespace dev_backend {

// The development backend's accounts, sessions and id counter in a SQLite file, so that a
// backend started again on the same folder still knows who signed up and which sessions it
// handed out. The folder is made 0700 and the file 0600 (the file holds bearer tokens). Every
// save is written at once. Main thread only; not copyable.
class BackendStore {
public:
  static constexpr const char *kFileName = "dev_backend.sqlite";

  // Opens, and creates when missing, kFileName in `folder` (an absolute path; made when
  // missing). Throws std::runtime_error (lorvo_db::SqliteError, std::system_error) when it
  // cannot.
  explicit BackendStore(const QString &folder);

  // What the file holds, accounts and sessions in the order they were first saved.
  std::deque<Account> accounts();
  std::deque<Session> sessions();
  // The next free number of the backend's ids; 1 for a new file.
  std::uint64_t nextId();

  // Inserts or replaces by id.
  void saveAccount(const Account &account);
  void saveSession(const Session &session);
  void saveNextId(std::uint64_t next);
  void deleteSessions();

  const QString &filePath() const { return filePath_; }

private:
  QString filePath_;
  lorvo_db::SqliteConnection connection_;
};

} // namespace dev_backend
