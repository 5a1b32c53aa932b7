/*
 * Joins the running executable's folder and `fileName` into a path, as a std::string.
 */
#include "platform/paths/beside_executable.h"

#include <QCoreApplication>

namespace platform {

std::string besideExecutable(const char *fileName) {
  return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(fileName))
      .toStdString();
}

} // namespace platform
