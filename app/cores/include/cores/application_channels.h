#pragma once

#include "chordwatch/api/chordwatch_platform.h"
#include "lorvo_native_tools/lorvo_native_tools_platform.h"
#include "typefill/typefill_platform.h"

#include "engine/binary_messenger.h"
#include "engine/scoped_service.h"

#include <memory>

namespace lorvo_app {

// The application end of the message bus and the clients of the host's channels on it (text
// delivery, hotkey events, HID devices and permissions), as entries of a service registry for as
// long as this object lives. The application entry holds one per engine; the application's
// code finds them there. At its end each entry goes unless a newer one has taken its place (a
// newer engine's), so nothing talks through a messenger whose engine has ended. Main thread.
class ApplicationChannels {
public:
  ApplicationChannels(std::shared_ptr<engine::BinaryMessenger> messenger,
                      engine::ServiceRegistry &services = engine::ServiceRegistry::global());

private:
  engine::ScopedService<engine::BinaryMessenger> messenger_;
  engine::ScopedService<typefill::TypefillPlatform> typefill_;
  engine::ScopedService<chordwatch::ChordwatchPlatform> hotkeys_;
  engine::ScopedService<lorvo_native_tools::LorvoNativeToolsPlatform> nativeTools_;
};

} // namespace lorvo_app
