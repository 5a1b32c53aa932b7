#include "lorvo_components/lorvo_asset.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QStringList>

namespace {

using lorvo_components::LorvoAsset;

TEST(LorvoAsset, LogoIsAPngAssetOfTheProductPackage) {
  const LorvoAsset &logo = LorvoAsset::logo();
  EXPECT_EQ(logo.path, "packages/lorvo_components/assets/logo/logo.png");
  EXPECT_EQ(logo.type, zorpa_components::ZorpaAssetType::png);
  EXPECT_EQ(logo.toAssetImage().assetName, "packages/lorvo_components/assets/logo/logo.png");
}

// The image plug-ins loaded into this process.
QStringList loadedImagePlugins() {
  QFile maps("/proc/self/maps");
  EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
  QStringList plugins;
  for (const QByteArray &line : maps.readAll().split('\n')) {
    const int at = line.indexOf("/imageformats/");
    if (at >= 0 && !plugins.contains(QString::fromUtf8(line.mid(at)))) {
      plugins << QString::fromUtf8(line.mid(at));
    }
  }
  return plugins;
}

// The logo is drawn at every start: reading it loads the vector plug-in and no other one.
TEST(LorvoAsset, LogoLoadsFromTheBundleAtTheRequestedSize) {
  const zorpa_components::AssetImage image = LorvoAsset::logo().toAssetImage();
  ASSERT_TRUE(image.exists());
  const QImage loaded = image.load(QSize(64, 64));
  ASSERT_FALSE(loaded.isNull());
  EXPECT_EQ(loaded.size(), QSize(64, 64));
  // The drawing is opaque in the middle and transparent in the very corner.
  EXPECT_EQ(qAlpha(loaded.pixel(32, 32)), 255);
  EXPECT_EQ(qAlpha(loaded.pixel(0, 0)), 0);
  EXPECT_EQ(loadedImagePlugins(), QStringList{"/imageformats/libqsvg.so"});
}

TEST(LorvoAsset, MissingAssetLoadsAsNullImage) {
  const zorpa_components::AssetImage missing{"packages/lorvo_components/assets/none.png"};
  EXPECT_FALSE(missing.exists());
  EXPECT_TRUE(missing.load(QSize(16, 16)).isNull());
}

} // namespace
