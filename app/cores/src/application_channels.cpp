/*
 * Installs the application end of the bus and the method-channel clients for typefill, chordwatch
 * and lorvo_native_tools on one engine's messenger, each registered with the given service
 * registry.
 */
#include "cores/application_channels.h"

#include "chordwatch/api/method_channel_chordwatch.h"
#include "lorvo_native_tools/method_channel_lorvo_native_tools.h"
#include "typefill/method_channel_typefill.h"

namespace lorvo_app {

// The clients take the messenger by reference, while messenger_ holds the shared pointer itself.
ApplicationChannels::ApplicationChannels(std::shared_ptr<engine::BinaryMessenger> messenger,
                                         engine::ServiceRegistry &services)
    : messenger_(messenger, services),
      typefill_(std::make_shared<typefill::MethodChannelTypefill>(*messenger), services),
      hotkeys_(std::make_shared<chordwatch::MethodChannelChordwatch>(*messenger), services),
      nativeTools_(std::make_shared<lorvo_native_tools::MethodChannelLorvoNativeTools>(*messenger),
                   services) {}

} // namespace lorvo_app
