#include "lorvo_db/db_utils.h"

#include "lorvo_db/sqlite_temp_directory.h"

#include "engine/service_registry.h"
#include "platform/paths/paths_platform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace lorvo_db {

namespace {

void requireFileName(const QString &name) {
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]*$"));
  if (!plainName.match(name).hasMatch()) {
    throw std::invalid_argument("database name \"" + name.toStdString() +
                                "\" is not a plain file name");
  }
}

void requireAbsoluteFolder(const QString &folder) {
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
  return DatabaseConnection::create([folder, file] {
    SqliteTempDirectory::configureOnce();
    if (!QDir().mkpath(folder)) {
      throw std::runtime_error("cannot create the folder " + folder.toStdString());
    }
    return SqliteConnection::open(QFile::encodeName(file).toStdString());
  });
}

} // namespace lorvo_db
