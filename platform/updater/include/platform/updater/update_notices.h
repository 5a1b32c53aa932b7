#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// A newer release, as the user is told about it.
struct UpdateOffer {
  QString displayVersion;
  QString version;
  // The running build, as "0.1.0 (1)".
  QString installedVersion;
  QString releaseNotes;
  QUrl releaseNotesLink;
  QUrl downloadPage;
};

// The windows of the update service. Each call returns at once; the window stays until the user
// closes it. Main thread.
class UpdateNotices {
public:
  virtual ~UpdateNotices() = default;
  virtual void showUpdateAvailable(const UpdateOffer &offer) = 0;
  virtual void showUpToDate(const QString &installedVersion) = 0;
  virtual void showCheckFailed(const QString &reason) = 0;
};

} // namespace platform
