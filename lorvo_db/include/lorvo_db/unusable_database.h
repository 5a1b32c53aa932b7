#pragma once

#include <QDate>
#include <QString>

#include <stdexcept>
#include <string>

namespace lorvo_db {

// Why a database file cannot be used.
enum class UnusableDatabaseReason {
  newerVersion, // written by a newer version of the program (an unknown schema version)
  notADatabase, // not an SQLite database at all
};

// A database file that this program cannot use. It is found at the open, before anything is
// written, and the file is left exactly as it was.
class UnusableDatabaseError : public std::runtime_error {
public:
  UnusableDatabaseError(std::string file, UnusableDatabaseReason reason,
                        const std::string &message);

  // The full path of the file.
  const std::string &file() const { return file_; }
  UnusableDatabaseReason reason() const { return reason_; }

private:
  std::string file_;
  UnusableDatabaseReason reason_;
};

// The name an unusable database `file` is kept under when it is moved aside on `day`:
// "<file>.unusable-<yyyy-MM-dd>" for the first copy of the day, then "<...>.2", "<...>.3", ...
QString unusableDatabaseAsideName(const QString &file, QDate day, int number = 1);

// Moves the database `file` aside to the first free name of unusableDatabaseAsideName, together
// with the journal, WAL and shared-memory files beside it (each as "<new name>-wal" and so on,
// where SQLite looks for them), so that nothing of it is left to mix with the new database made
// in its place. Nothing is ever replaced or deleted. Returns the new name. Throws
// std::runtime_error saying why when the file could not be moved; then every file is where it
// was. Blocking file work: run it off the main thread.
QString setAsideUnusableDatabase(const QString &file, QDate day);

} // namespace lorvo_db
