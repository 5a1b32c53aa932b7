#include "lorvo_components/lorvo_asset.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using lorvo_components::LorvoAsset;

TEST(LorvoAsset, LogoIsAPngAssetOfTheProductPackage) {
  const LorvoAsset &logo = LorvoAsset::logo();
  EXPECT_EQ(logo.path, "packages/lorvo_components/assets/logo/logo.png");
  EXPECT_EQ(logo.type, zorpa_components::ZorpaAssetType::png);
  EXPECT_EQ(logo.toAssetImage().assetName, "packages/lorvo_components/assets/logo/logo.png");
}

TEST(LorvoAsset, LogoLoadsFromTheBundleAtTheRequestedSize) {
  const zorpa_components::AssetImage image = LorvoAsset::logo().toAssetImage();
  ASSERT_TRUE(image.exists());
  const QImage loaded = image.load(QSize(64, 64));
  ASSERT_FALSE(loaded.isNull());
  EXPECT_EQ(loaded.size(), QSize(64, 64));
  // The drawing is opaque in the middle and transparent in the very corner.
  EXPECT_EQ(qAlpha(loaded.pixel(32, 32)), 255);
  EXPECT_EQ(qAlpha(loaded.pixel(0, 0)), 0);
}

TEST(LorvoAsset, MissingAssetLoadsAsNullImage) {
  const zorpa_components::AssetImage missing{"packages/lorvo_components/assets/none.png"};
  EXPECT_FALSE(missing.exists());
  EXPECT_TRUE(missing.load(QSize(16, 16)).isNull());
}

} // namespace
