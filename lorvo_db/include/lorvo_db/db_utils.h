#pragma once

#include "lorvo_db/database_connection.h"

#include <QString>

#include <memory>

namespace lorvo_db {

struct DbUtils {
  // A connection to the database "<application folder>/<name>.sqlite" that opens on first use,
  // on its own worker thread. Before the first open of the process SQLite's temporary folder is
  // made private (SqliteTempDirectory); the application folder is created as needed, for the user
  // alone (0700), and so is the database file (0600, which its side files follow). `name` must
  // be a plain file name (letters, digits, '_', '-', '.'; not starting with '.'). The application
  // folder is the library folder of the installed PathsPlatform (default: the XDG data folder's
  // "Lorvo"). Throws std::invalid_argument for a bad name or a relative folder.
  static std::shared_ptr<DatabaseConnection> openSqliteDatabase(const QString &name);

  // The same below an explicit application folder, which must be absolute.
  static std::shared_ptr<DatabaseConnection> openSqliteDatabase(const QString &name,
                                                                const QString &applicationFolder);
};

} // namespace lorvo_db
