#pragma once

#include "platform/accessibility/accessibility_platform.h"
#include "platform/key_events/key_event.h"
#include "platform/key_monitors/key_monitors_platform.h"
#include "runtime/lifetime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace lorvo_native_tools {

// Reports the presses and releases of chosen keys (macOS virtual key codes) to one handler per
// key. It listens to the global and the local key stream from the first listener that finds the
// process trusted for accessibility until the last key goes.
// Automatic repeats are dropped; a modifier key is "down" while that very key is held. Reports
// are queued to the main event loop and handed to the handler in a later turn, in the order the
// events came. Created, used and destroyed on the main thread.
class HotkeyListenerService : public std::enable_shared_from_this<HotkeyListenerService> {
public:
  using Handler = std::function<void(std::uint16_t keyCode, const std::string &status)>;

  HotkeyListenerService(std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors,
                        std::shared_ptr<platform::AccessibilityPlatform> accessibility);
  ~HotkeyListenerService();
  HotkeyListenerService(const HotkeyListenerService &) = delete;
  HotkeyListenerService &operator=(const HotkeyListenerService &) = delete;

  // Keeps `handler` for `keyCode` (replacing an earlier one) and starts the monitors if needed.
  void addListener(std::uint16_t keyCode, Handler handler);
  // Forgets the key's handler; the monitors go with the last key.
  void removeListener(std::uint16_t keyCode);

private:
  void startMonitoringIfNeeded();
  void stopMonitoringIfNeeded();
  void dispatch(const platform::KeyEvent &event);
  void dispatchIfMonitored(const platform::KeyEvent &event, const char *type);
  void dispatchFlagsIfMonitored(const platform::KeyEvent &event);
  void queue(std::uint16_t keyCode, std::string status);

  std::shared_ptr<platform::KeyMonitorsPlatform> keyMonitors_;
  std::shared_ptr<platform::AccessibilityPlatform> accessibility_;

  std::map<std::uint16_t, Handler> handlers;
  std::set<std::uint16_t> monitoredKeyCodes;
  // Owns the listens to both key streams while they run; declared last, so they end first.
  std::unique_ptr<runtime::Lifetime> monitoring;
};

} // namespace lorvo_native_tools
