#pragma once

#include <QString>
#include <QUrl>

#include <cstdlib>

namespace platform {

// The crash-report endpoint of this build: the build setting LORVO_CRASH_REPORT_ENDPOINT (empty
// by default, so no report leaves the machine), overridden at run time by the environment
// variable of the same name (the development backend's address in tools/run.sh and tests).
inline QUrl crashReportEndpointOfThisBuild() {
  if (const char *fromEnvironment = std::getenv("LORVO_CRASH_REPORT_ENDPOINT")) {
    return QUrl(QString::fromUtf8(fromEnvironment));
  }
  return QUrl(QStringLiteral(LORVO_CRASH_REPORT_ENDPOINT));
}

} // namespace platform
