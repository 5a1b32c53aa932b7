#include "platform/file_dialog/qt_file_dialog.h"

#include "engine/async.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace platform {

namespace {

QString filterFor(const QString &mimeType, const QString &extension) {
  const QMimeType mime = QMimeDatabase().mimeTypeForName(mimeType);
  const QString label = mime.isValid() && !mime.comment().isEmpty() ? mime.comment() : mimeType;
  return QStringLiteral("%1 (*.%2)").arg(label, extension);
}

void writeAtomically(const QString &path, const QByteArray &bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
}

} // namespace

QString saveDialogStartFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // A folder that does not exist would make the dialog fall back to the working directory.
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
    return documents;
  }
  return QDir::homePath();
}

QtFileDialog::QtFileDialog(std::function<QWidget *()> parent, QFileDialog::Options options)
    : parent_(std::move(parent)), options_(options) {}

QCoro::Task<std::optional<QString>> QtFileDialog::saveFile(FileSaveOffer offer) {
  if (offer.extension.isEmpty() || offer.extension.contains('/') ||
      offer.suggestedName.contains('/')) {
    throw std::invalid_argument("a file offer needs a plain name and extension");
  }
  const QString folder = saveDialogStartFolder();
  QWidget *parent = parent_ ? parent_() : nullptr;
  auto *dialog = new QFileDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("fileSaveDialog"));
  dialog->setOptions(options_);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(folder);
  dialog->setNameFilter(filterFor(offer.mimeType, offer.extension));
  dialog->setDefaultSuffix(offer.extension);
  dialog->selectFile(offer.suggestedName + "." + offer.extension);
  dialog_ = dialog;

  engine::OneShotResult<std::optional<QString>> chosen;
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [chosen](const QString &path) { chosen.complete(path); });
  // Closing without a choice (cancel, Escape, the window's close button) is a cancel; after a
  // choice the result is already set and this does nothing.
  QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.complete(std::nullopt); });
  dialog->open();

  QCoro::Task<std::optional<QString>> waiting = chosen.wait();
  std::optional<QString> path = co_await std::move(waiting);
  if (!path) {
    co_return path;
  }
  QCoro::Task<void> writing = engine::runInBackground(
      [target = *path, bytes = std::move(offer.bytes)] { writeAtomically(target, bytes); });
  co_await std::move(writing);
  co_return path;
}

} // namespace platform
