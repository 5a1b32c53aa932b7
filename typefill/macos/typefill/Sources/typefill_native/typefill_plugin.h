#pragma once

#include "typefill_native/delivery_platform.h"

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

#include <memory>

namespace typefill {

// The host end of the channel "typefill": "pasteIntoCursor" types a text at the keyboard focus,
// "pasteIntoCursorViaClipboard" pastes it through the pasteboard. Each answers the delivery's
// boolean once the delivery is done; failures are logged by the delivery and answered false.
class TypefillPlugin : public engine::Plugin {
public:
  static constexpr const char *kChannel = "typefill";

  TypefillPlugin(engine::BinaryMessenger &messenger, std::shared_ptr<DeliveryPlatform> platform);
  TypefillPlugin(const TypefillPlugin &) = delete;
  TypefillPlugin &operator=(const TypefillPlugin &) = delete;

  // Creates the channel on the registrar's messenger and one plug-in that serves it, kept alive
  // by the registrar. The platform services come from the registrar's service registry.
  static void registerWith(engine::PluginRegistrar &registrar);
  static void registerWith(engine::PluginRegistrar &registrar,
                           std::shared_ptr<DeliveryPlatform> platform);

  void handle(const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

private:
  static void serve(const std::shared_ptr<DeliveryPlatform> &platform,
                    const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result);

  std::shared_ptr<DeliveryPlatform> platform_;
  // The engine binds a handler through a channel object; it lives as long as the plug-in.
  engine::MethodChannel channel_;
};

} // namespace typefill
