#pragma once

#include "platform/file_dialog/file_dialog_platform.h"

#include <QFileDialog>
#include <QPointer>

#include <functional>

namespace platform {

// The folder a save dialog starts in: the user's documents folder where it exists, else the
// home folder (never the process's working directory).
QString saveDialogStartFolder();

// A QFileDialog in save mode, opened without a nested event loop. It starts in
// saveDialogStartFolder() with "<suggested name>.<extension>" and a filter of the MIME type; the
// chosen file is written atomically (QSaveFile) off the main thread. Each saveFile opens its own
// dialog.
class QtFileDialog : public FileDialogPlatform {
public:
  // `parent` finds the window the dialog belongs to (may answer nullptr). `options` are handed
  // to every dialog (tests pass DontUseNativeDialog to drive the widgets).
  explicit QtFileDialog(std::function<QWidget *()> parent = {}, QFileDialog::Options options = {});

  QCoro::Task<std::optional<QString>> saveFile(FileSaveOffer offer) override;

  // The dialog opened last, while it is open.
  QFileDialog *openDialog() const { return dialog_; }

private:
  std::function<QWidget *()> parent_;
  QFileDialog::Options options_;
  QPointer<QFileDialog> dialog_;
};

} // namespace platform
