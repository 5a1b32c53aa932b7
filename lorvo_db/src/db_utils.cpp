/*
 * Opens an application's named SQLite database as "<folder>/<name>.sqlite", checking the name and
 * the folder first. The folder comes from the registered PathsPlatform service, or from XdgPaths
 * when none is registered.
 */
#include "lorvo_db/db_utils.h"

#include "lorvo_db/sqlite_temp_directory.h"

#include "engine/service_registry.h"
#include "platform/paths/paths_platform.h"
#include "platform/paths/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace lorvo_db {

namespace {

void requireFileName(const QString &name) {
  // A dot may not come first, and slashes are never allowed: "notes.v2" passes, but "../x",
  // ".hidden", "a/b" and "" fail.
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*$"));
  if (!plainName.match(name).hasMatch()) {
    throw std::invalid_argument("database name \"" + name.toStdString() +
                                "\" is not a plain file name");
  }
}

void requireAbsoluteFolder(const QString &folder) {
  // An empty folder is rejected as well as a relative one.
  if (folder.isEmpty() || QDir::isRelativePath(folder)) {
    throw std::invalid_argument("the application folder \"" + folder.toStdString() +
                                "\" is not an absolute path");
  }
}

} // namespace

std::shared_ptr<DatabaseConnection> DbUtils::openSqliteDatabase(const QString &name) {
  auto paths = engine::ServiceRegistry::global().find<platform::PathsPlatform>();
  const QString folder = paths ? paths->libraryFolder() : platform::XdgPaths().libraryFolder();
  return openSqliteDatabase(name, folder);
}

std::shared_ptr<DatabaseConnection> DbUtils::openSqliteDatabase(const QString &name,
                                                                const QString &applicationFolder) {
  requireFileName(name);
  requireAbsoluteFolder(applicationFolder);
  const QString folder = applicationFolder;
  const QString file = folder + u'/' + name + QStringLiteral(".sqlite");
  // The opener runs when the connection first opens on its worker thread, not at this call, so the
  // folder and file work happen there.
  return DatabaseConnection::create([folder, file] {
    SqliteTempDirectory::configureOnce();
    platform::makePrivateFolder(folder);
    // SQLite makes its journal, WAL and shared-memory files with the mode of the database file,
    // so a private database file keeps them private too; those an earlier version left are
    // narrowed here.
    platform::makePrivateFile(file);
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
      if (QFileInfo::exists(file + QLatin1String(suffix))) {
        platform::makePrivateFile(file + QLatin1String(suffix));
      }
    }
    return SqliteConnection::open(QFile::encodeName(file).toStdString());
  });
}

} // namespace lorvo_db
