#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform {

// What the save dialog is offered: the bytes to save, a suggested file name without extension,
// the extension ("m4a") and the MIME type ("audio/aac").
struct FileSaveOffer {
  QByteArray bytes;
  QString suggestedName;
  QString extension;
  QString mimeType;
};

// The system's file-save dialog. Main thread; the answer arrives there.
class FileDialogPlatform {
public:
  virtual ~FileDialogPlatform() = default;
  // Lets the user choose where the bytes go and writes them there. Completes with the path of
  // the written file, or none when the user cancelled; fails when the file cannot be written.
  virtual QCoro::Task<std::optional<QString>> saveFile(FileSaveOffer offer) = 0;
};

} // namespace platform
