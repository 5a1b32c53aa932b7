/*
 * Decides where the program's data and configuration live: below the folder an XDG variable names,
 * else the usual folder under home, or else below a fixed root, always ending in a Lorvo folder.
 */
#include "platform/paths/paths_platform.h"

#include <QDir>

namespace platform {

QString xdgApplicationFolder(const char *variable, const char *fallbackBelowHome) {
  QString base = qEnvironmentVariable(variable);
  // The XDG rules: a relative path in these variables is invalid and is ignored.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + "/" + fallbackBelowHome;
  }
  // cleanPath removes the doubled slash that a trailing one in the variable leaves: /tmp/xdg-data/
  // gives /tmp/xdg-data/Lorvo.
  return QDir::cleanPath(base + "/Lorvo");
}

QString XdgPaths::libraryFolder() const {
  return xdgApplicationFolder("XDG_DATA_HOME", ".local/share");
}

QString XdgPaths::configFolder() const {
  return xdgApplicationFolder("XDG_CONFIG_HOME", ".config");
}

QString FixedPaths::libraryFolder() const {
  return QDir::cleanPath(root_ + "/data/Lorvo");
}

QString FixedPaths::configFolder() const {
  return QDir::cleanPath(root_ + "/config/Lorvo");
}

std::shared_ptr<PathsPlatform> makeXdgPathsPlatform() {
  return std::make_shared<XdgPaths>();
}

} // namespace platform
