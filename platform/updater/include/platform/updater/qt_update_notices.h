#pragma once

#include "platform/updater/update_notices.h"
#include "platform/url_opener/url_opener_platform.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

namespace platform {

// The update service's windows as non-modal Qt dialogs (object names "updateAvailableDialog",
// "updateUpToDateDialog", "updateFailedDialog"), deleted when closed. Release notes are shown as
// rich text that loads no resources; a link in them, and the download page button, open only
// http and https addresses, in the browser.
class QtUpdateNotices : public UpdateNotices {
public:
  // `parent` finds the window the dialogs belong to (may answer nullptr).
  explicit QtUpdateNotices(std::shared_ptr<UrlOpenerPlatform> urlOpener,
                           std::function<QWidget *()> parent = {});

  void showUpdateAvailable(const UpdateOffer &offer) override;
  void showUpToDate(const QString &installedVersion) override;
  void showCheckFailed(const QString &reason) override;

  // The dialog opened last, while it is open.
  QDialog *openDialog() const { return dialog_; }

private:
  QDialog *makeDialog(const QString &objectName, const QString &title);
  void openLink(const QUrl &url) const;

  std::shared_ptr<UrlOpenerPlatform> urlOpener_;
  std::function<QWidget *()> parent_;
  QPointer<QDialog> dialog_;
};

} // namespace platform
