#pragma once

#include "zorpa_components/asset.h"

#include <QString>

namespace lorvo_components {

// An asset of the product's asset package: its path in the asset bundle and its kind.
struct LorvoAsset {
  QString path;
  zorpa_components::ZorpaAssetType type;

  zorpa_components::AssetImage toAssetImage() const { return {path}; }

  // The product logo.
  static const LorvoAsset &logo();
};

} // namespace lorvo_components
