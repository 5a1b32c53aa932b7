#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace zorpa_components {

// The kind of an asset file.
enum class ZorpaAssetType { png };

// An image of the asset bundle, by its name there. The bundle is the program's Qt resources:
// name "a/b.png" is the resource ":/a/b.png".
struct AssetImage {
  QString assetName;

  QString resourcePath() const { return QStringLiteral(":/") + assetName; }
  // The image drawn at `size` (vector images) or at its own size scaled to `size`; a null
  // image when the bundle has no such asset.
  QImage load(const QSize &size) const;
  bool exists() const;
};

// The image in the file at `path`, drawn at `size` (vector images) or scaled to it; a null image
// when the file is missing or unreadable. The content decides the format, whatever the name says
// (an asset may be a vector drawing under a ".png" name).
QImage readImageFile(const QString &path, const QSize &size);

} // namespace zorpa_components
