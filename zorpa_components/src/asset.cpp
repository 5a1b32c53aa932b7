#include "zorpa_components/asset.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace zorpa_components {

bool AssetImage::exists() const {
  return QFile::exists(resourcePath());
}

QImage AssetImage::load(const QSize &size) const {
  QImageReader reader(resourcePath());
  // The content decides the format: an asset may be a vector drawing whatever its name says.
  reader.setDecideFormatFromContent(true);
  if (size.isValid()) {
    reader.setScaledSize(size);
  }
  return reader.read();
}

} // namespace zorpa_components
