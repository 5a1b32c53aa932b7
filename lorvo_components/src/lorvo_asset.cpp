/*
 * Provides the single static description of the logo asset: its bundle path and PNG type.
 */
#include "lorvo_components/lorvo_asset.h"

namespace lorvo_components {

// The function-local static is built on the first call and then returned by reference each time.
const LorvoAsset &LorvoAsset::logo() {
  static const LorvoAsset asset{QStringLiteral("packages/lorvo_components/assets/logo/logo.png"),
                                zorpa_components::ZorpaAssetType::png};
  return asset;
}

} // namespace lorvo_components
