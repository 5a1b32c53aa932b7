/*
 * Builds an engine on the X11 delivery set with both paste plug-ins registered against that one
 * set, and sends a dictation's text to a path by calling its method through the application end of
 * its channel.
 */
#include "x11_delivery_engine.h"

#include "x11_delivery_platform.h"

#include "lorvo_native_tools_native/paste_text_plugin.h"
#include "typefill_native/typefill_plugin.h"

#include "engine/method_channel.h"

namespace typefill_x11 {

void PrintTo(const DeliveryPath &path, std::ostream *out) {
  *out << path.name;
}

X11DeliveryEngine::X11DeliveryEngine() {
  // The set's log is swapped for the fixture's simulated log before registration, so the plug-ins
  // write to the log that tests read.
  platform = x11DeliveryPlatform();
  platform->log = log;
  typefill::TypefillPlugin::registerWith(engine.registrarForPlugin("TypefillPlugin"), platform);
  lorvo_native_tools::PasteTextPlugin::registerWith(
      engine.registrarForPlugin("LorvoNativeToolsPlugin"), platform);
}

QCoro::Task<engine::Value> X11DeliveryEngine::deliver(const DeliveryPath &path,
                                                      const std::string &text) {
  engine::MethodChannel channel(path.channel, engine.appMessenger());
  engine::ValueMap arguments{{"text", text}};
  // "via_clipboard" is added only for paths that set it.
  if (path.viaClipboard) {
    arguments.set("via_clipboard", true);
  }
  co_return co_await channel.call(path.method, arguments);
}

} // namespace typefill_x11
