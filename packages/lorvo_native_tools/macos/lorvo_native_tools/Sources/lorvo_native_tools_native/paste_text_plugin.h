#pragma once

#include "typefill_native/delivery_platform.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <memory>

namespace lorvo_native_tools {

// The host end of the channel "lorvo_native_tools/autopaste": "autoPasteText" types the text,
// or pastes it through the pasteboard when "via_clipboard" is the boolean true, and answers the
// delivery's boolean once it is done.
class PasteTextPlugin : public engine::Plugin {
public:
  static constexpr const char *kChannel = "lorvo_native_tools/autopaste";

  explicit PasteTextPlugin(std::shared_ptr<typefill::DeliveryPlatform> platform);
  PasteTextPlugin(const PasteTextPlugin &) = delete;
  PasteTextPlugin &operator=(const PasteTextPlugin &) = delete;

  // Creates one plug-in, its channel on the registrar's messenger, and lets the registrar keep
  // it. The platform services come from the registrar's service registry.
  static void registerWith(engine::PluginRegistrar &registrar);
  static void registerWith(engine::PluginRegistrar &registrar,
                           std::shared_ptr<typefill::DeliveryPlatform> platform);

  void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

private:
  static void serve(const std::shared_ptr<typefill::DeliveryPlatform> &platform,
                    const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

  std::shared_ptr<typefill::DeliveryPlatform> platform_;
  std::unique_ptr<engine::MethodChannel> channel;
};

} // namespace lorvo_native_tools
