/*
 * Binds the "autoPasteText" method of its channel to AutoPasteTextService. serve checks the
 * arguments where the call arrives and then queues the delivery on the shared DeliveryQueue, which
 * answers the result from there. Both handle and the channel handler go through serve with the
 * same platform. The result becomes a shared_ptr so that the work and the failure callback can
 * each hold it: the work replies with the delivery's boolean, and the failure callback replies
 * through answerDeliveryFailure.
 */
#include "lorvo_native_tools/paste_text_plugin.h"

#include "lorvo_native_tools/auto_paste_text_service.h"
#include "typefill_native/delivery_failure.h"
#include "typefill_native/delivery_queue.h"
#include "typefill_native/method_arguments.h"

namespace lorvo_native_tools {

PasteTextPlugin::PasteTextPlugin(std::shared_ptr<typefill::DeliveryPlatform> platform)
    : platform_(std::move(platform)) {}

void PasteTextPlugin::registerWith(engine::PluginRegistrar &registrar) {
  // The overload without a platform builds it from the registrar's services.
  registerWith(registrar, typefill::DeliveryPlatform::from(registrar.services()));
}

void PasteTextPlugin::registerWith(engine::PluginRegistrar &registrar,
                                   std::shared_ptr<typefill::DeliveryPlatform> platform) {
  auto plugin = std::make_shared<PasteTextPlugin>(std::move(platform));
  // The channel lives on the plug-in, so its handler stays set for as long as the registrar keeps
  // the plug-in.
  plugin->channel = std::make_unique<engine::MethodChannel>(kChannel, registrar.messenger());
  // The handler holds the services, not the plug-in, so that a call still on its way when the
  // plug-in goes finds everything it uses.
  plugin->channel->setMethodCallHandler(
      [platform = plugin->platform_](const engine::MethodCall &call,
                                     std::unique_ptr<engine::MethodResult> result) {
        serve(platform, call, std::move(result));
      });
  registrar.addPlugin(plugin);
}

void PasteTextPlugin::handle(const engine::MethodCall &call,
                             std::unique_ptr<engine::MethodResult> result) {
  serve(platform_, call, std::move(result));
}

void PasteTextPlugin::serve(const std::shared_ptr<typefill::DeliveryPlatform> &platform,
                            const engine::MethodCall &call,
                            std::unique_ptr<engine::MethodResult> result) {
  // Every other method name is answered with notImplemented, and nothing is queued.
  if (call.method != "autoPasteText") {
    result->notImplemented();
    return;
  }
  const engine::ValueMap *arguments = typefill::textKeyedMap(call.arguments);
  const engine::Value *text = arguments ? arguments->find(std::string("text")) : nullptr;
  // Only the type is checked, so an empty string passes. The clipboard path then returns true
  // without touching the pasteboard.
  if (text == nullptr || !text->isString()) {
    result->error("BAD_ARGS", "Missing 'text'");
    return;
  }
  // Only the boolean true chooses the pasteboard; a number is not a boolean here.
  const engine::Value *viaClipboard = arguments->find(std::string("via_clipboard"));
  // Example: "via_clipboard": true uses the pasteboard, while "via_clipboard": 1 or a missing key
  // types the text.
  const bool clipboard =
      viaClipboard != nullptr && viaClipboard->ifBool() != nullptr && *viaClipboard->ifBool();
  std::shared_ptr<engine::MethodResult> reply = std::move(result);
  typefill::DeliveryQueue::shared().run(
      [platform, clipboard, value = text->asString(), reply] {
        reply->success(clipboard ? AutoPasteTextService::pasteViaClipboard(value, *platform)
                                 : AutoPasteTextService::paste(value, *platform));
      },
      [reply](std::exception_ptr failure) { typefill::answerDeliveryFailure(*reply, failure); });
}

} // namespace lorvo_native_tools
