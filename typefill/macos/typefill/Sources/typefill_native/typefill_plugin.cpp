/*
 * Serves the host side of the channel "typefill". The constructor binds a handler that holds only
 * the shared platform services. serve picks the delivery function by method name and checks for a
 * string "text" argument. It then runs the delivery on the shared DeliveryQueue, which can answer
 * after serve has returned. Either the delivery's boolean or answerDeliveryFailure's reply goes
 * back through the same result.
 */
#include "typefill_native/typefill_plugin.h"

#include "typefill_native/delivery_failure.h"
#include "typefill_native/delivery_queue.h"
#include "typefill_native/method_arguments.h"
#include "typefill_native/paste_into_cursor.h"
#include "typefill_native/paste_into_cursor_via_clipboard.h"

namespace typefill {

TypefillPlugin::TypefillPlugin(engine::BinaryMessenger &messenger,
                               std::shared_ptr<DeliveryPlatform> platform)
    : platform_(std::move(platform)), channel_(kChannel, messenger) {
  // The handler holds the services, not the plug-in, so that a call still on its way when the
  // plug-in goes finds everything it uses.
  channel_.setMethodCallHandler(
      [platform = platform_](const engine::MethodCall &call,
                             std::unique_ptr<engine::MethodResult> result) {
        serve(platform, call, std::move(result));
      });
}

void TypefillPlugin::registerWith(engine::PluginRegistrar &registrar) {
  // The services come from the registrar here; the second overload lets a caller supply its own
  // platform.
  registerWith(registrar, DeliveryPlatform::from(registrar.services()));
}

void TypefillPlugin::registerWith(engine::PluginRegistrar &registrar,
                                  std::shared_ptr<DeliveryPlatform> platform) {
  registrar.addPlugin(std::make_shared<TypefillPlugin>(registrar.messenger(), std::move(platform)));
}

// Goes through the same path as the channel handler, using the plug-in's own platform.
void TypefillPlugin::handle(const engine::MethodCall &call,
                            std::unique_ptr<engine::MethodResult> result) {
  serve(platform_, call, std::move(result));
}

void TypefillPlugin::serve(const std::shared_ptr<DeliveryPlatform> &platform,
                           const engine::MethodCall &call,
                           std::unique_ptr<engine::MethodResult> result) {
  // Both deliveries share this signature, so the method name only chooses the pointer, and the
  // argument checks and queueing below stay common to both.
  bool (*deliver)(const std::string &, const DeliveryPlatform &) = nullptr;
  if (call.method == "pasteIntoCursor") {
    deliver = &PasteIntoCursor::paste;
  } else if (call.method == "pasteIntoCursorViaClipboard") {
    deliver = &PasteIntoCursorViaClipboard::paste;
  } else {
    result->notImplemented();
    return;
  }
  const engine::ValueMap *arguments = typefill::textKeyedMap(call.arguments);
  const engine::Value *text = arguments ? arguments->find(std::string("text")) : nullptr;
  // Only the type is checked, so an empty string is still handed to the delivery.
  if (text == nullptr || !text->isString()) {
    result->error("BAD_ARGS", "Missing 'text'");
    return;
  }
  // The delivery may outlive this call when it has to wait for another one.
  std::shared_ptr<engine::MethodResult> reply = std::move(result);
  // The result is kept in a shared_ptr because both handlers capture it and either one may be the
  // one to answer. The text is copied into the closure, so it does not depend on the call's
  // arguments once serve returns.
  DeliveryQueue::shared().run(
      [deliver, platform, value = text->asString(), reply] {
        reply->success(deliver(value, *platform));
      },
      [reply](std::exception_ptr failure) { answerDeliveryFailure(*reply, failure); });
}

} // namespace typefill
