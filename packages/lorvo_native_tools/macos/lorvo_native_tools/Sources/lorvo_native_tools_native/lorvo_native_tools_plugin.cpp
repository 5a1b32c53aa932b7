/*
 * Registers every native sub-plug-in of the package on one registrar, one after another, in a
 * fixed order.
 */
#include "lorvo_native_tools_native/lorvo_native_tools_plugin.h"

#include "lorvo_native_tools_native/hotkey_listener_plugin.h"
#include "lorvo_native_tools_native/macos_permissions_plugin.h"
#include "lorvo_native_tools_native/paste_text_plugin.h"
#include "lorvo_native_tools_native/usb_hid_listener_plugin.h"

namespace lorvo_native_tools {

void LorvoNativeToolsPlugin::registerWith(engine::PluginRegistrar &registrar) {
  PasteTextPlugin::registerWith(registrar);
  // The permissions and HID registrations throw std::logic_error when their platform service is
  // missing, and such a throw leaves every registration after it undone.
  MacOSPermissionsPlugin::registerWith(registrar);
  HotkeyListenerPlugin::registerWith(registrar);
  UsbHidListenerPlugin::registerWith(registrar);
}

} // namespace lorvo_native_tools
