#pragma once

#include <QString>

namespace lorvo_db {

// Makes `path` a folder that only the current user can use: created with mode 0700 (parents as
// needed) when missing; an existing folder must be a real folder (not a symbolic link) owned by
// the current user, and is narrowed to mode 0700. Throws std::runtime_error naming the problem.
void preparePrivateFolder(const QString &path);

// The preferred folder for SQLite's temporary files: "<runtime or temp folder>/Lorvo". The
// per-user runtime folder ($XDG_RUNTIME_DIR) is preferred over the shared temp folder.
QString sqliteTempFolderPath();

// Prepares the folder for SQLite's temporary files and returns it: sqliteTempFolderPath() when
// it can be made private; otherwise (another user owns it, it is a link or no folder) a new
// private folder "<temp folder>/Lorvo-XXXXXX" made with mkdtemp, removed again at exit when
// empty. One line on standard error says why. Throws std::runtime_error when neither works.
QString prepareSqliteTempFolder();

// SQLite's temporary folder for the whole process.
class SqliteTempDirectory {
public:
  // Prepares the private temporary folder and hands it to SQLite. The first successful call does
  // the work; later calls return at once. Every open of the program calls this first, so no
  // connection of the process opens before the folder is set. Throws when the folder is unsafe
  // (the next call tries again).
  static void configureOnce();

  // The folder SQLite was given; empty before the first successful set-up.
  static QString configuredFolder();
};

} // namespace lorvo_db
