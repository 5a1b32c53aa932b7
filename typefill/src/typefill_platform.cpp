/*
 * Returns the shared channel client installed for the channel "typefill".
 */
#include "typefill/typefill_platform.h"

#include "engine/channel_client.h"

namespace typefill {

std::shared_ptr<TypefillPlatform> TypefillPlatform::installed() {
  return engine::installedChannelClient<TypefillPlatform>("typefill");
}

} // namespace typefill
