#include "zorpa_components/asset.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace zorpa_components {
namespace {

// The format that an image file's content is in: the vector format when it begins as an SVG
// document does, else the format that its name says. Naming the format keeps the image reader
// from loading every image plug-in of the system to ask each one whether it can read the file.
QByteArray formatOfContent(QFile &file) {
  const QByteArray head = file.peek(512).trimmed();
  if (head.startsWith("<?xml") || head.startsWith("<svg") || head.startsWith("<!--")) {
    return "svg";
  }
  return QFileInfo(file.fileName()).suffix().toLower().toLatin1();
}

QImage read(QIODevice &device, const QByteArray &format, bool byContent, const QSize &size) {
  QImageReader reader(&device, format);
  reader.setDecideFormatFromContent(byContent);
  if (size.isValid()) {
    reader.setScaledSize(size);
  }
  return reader.read();
}

} // namespace

QImage readImageFile(const QString &path, const QSize &size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  QImage image = read(file, formatOfContent(file), false, size);
  if (image.isNull() && file.seek(0)) {
    // Neither the name nor the first bytes told the format: every reader is asked.
    image = read(file, QByteArray(), true, size);
  }
  return image;
}

bool AssetImage::exists() const {
  return QFile::exists(resourcePath());
}

QImage AssetImage::load(const QSize &size) const {
  return readImageFile(resourcePath(), size);
}

} // namespace zorpa_components
