#pragma once

#include "platform/key_events/key_event.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Names one installed monitor. Handles are never reused within a service.
struct KeyMonitorHandle {
  std::uint64_t id = 0;
  bool operator==(const KeyMonitorHandle &) const = default;
};

// A local monitor sees the key events of the application's own windows before they are
// delivered, and returns the event to deliver (usually the one it got, unchanged).
using LocalKeyEventHandler = std::function<KeyEvent(const KeyEvent &event)>;
// A global monitor sees the key events that go to other applications; it cannot change them.
using GlobalKeyEventHandler = std::function<void(const KeyEvent &event)>;

// Local and global key-event monitors. Everything, the handlers included, runs on the main
// thread. A handler may add or remove monitors while it runs.
class KeyMonitorService {
public:
  virtual ~KeyMonitorService() = default;

  // `mask` selects the event types (bits of keyEventMaskOf) that reach `handler`.
  virtual KeyMonitorHandle addLocalMonitor(KeyEventMask mask, LocalKeyEventHandler handler) = 0;
  virtual KeyMonitorHandle addGlobalMonitor(KeyEventMask mask, GlobalKeyEventHandler handler) = 0;
  // Removing a handle that is not installed (any more) does nothing.
  virtual void removeMonitor(KeyMonitorHandle handle) = 0;
};

} // namespace platform
