#include "lorvo_native_tools/lorvo_native_tools_plugin.h"

#include "lorvo_native_tools/hotkey_listener_plugin.h"
#include "lorvo_native_tools/paste_text_plugin.h"

namespace lorvo_native_tools {

void LorvoNativeToolsPlugin::registerWith(engine::PluginRegistrar &registrar) {
  // The permission, keyboard-listener and HID sub-plug-ins follow the paste plug-in here as
  // they are built.
  PasteTextPlugin::registerWith(registrar);
  HotkeyListenerPlugin::registerWith(registrar);
}

} // namespace lorvo_native_tools
