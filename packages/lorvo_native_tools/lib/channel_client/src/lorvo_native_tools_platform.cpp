/*
 * Fetches the platform registered under the channel-client name "lorvo_native_tools".
 */
#include "lorvo_native_tools/lorvo_native_tools_platform.h"

#include "engine/channel_client.h"

namespace lorvo_native_tools {

std::shared_ptr<LorvoNativeToolsPlatform> LorvoNativeToolsPlatform::installed() {
  return engine::installedChannelClient<LorvoNativeToolsPlatform>("lorvo_native_tools");
}

} // namespace lorvo_native_tools
