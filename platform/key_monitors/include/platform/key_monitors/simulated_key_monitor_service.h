#pragma once

#include "platform/key_monitors/key_monitor_service.h"

#include <cstddef>
#include <vector>

namespace platform {

// Deterministic monitors for tests: events are injected into the local or the global stream
// and reach the installed monitors whose mask matches, in the order they were added.
class SimulatedKeyMonitorService : public KeyMonitorService {
public:
  enum class Stream { Local, Global };

  struct InstalledMonitor {
    KeyMonitorHandle handle;
    Stream stream;
    KeyEventMask mask;
  };

  KeyMonitorHandle addLocalMonitor(KeyEventMask mask, LocalKeyEventHandler handler) override;
  KeyMonitorHandle addGlobalMonitor(KeyEventMask mask, GlobalKeyEventHandler handler) override;
  void removeMonitor(KeyMonitorHandle handle) override;

  // An event of the application's own windows: passes through every matching local monitor,
  // each getting what the previous one returned; returns the event that would be delivered.
  KeyEvent injectLocal(const KeyEvent &event);
  // An event of another application: every matching global monitor sees it.
  void injectGlobal(const KeyEvent &event);

  std::vector<InstalledMonitor> installedMonitors() const;
  std::size_t monitorCount(Stream stream) const;

private:
  struct Entry {
    InstalledMonitor info;
    // Shared so that a handler that removes its own monitor keeps running safely.
    std::shared_ptr<LocalKeyEventHandler> local;
    std::shared_ptr<GlobalKeyEventHandler> global;
  };

  KeyMonitorHandle nextHandle();
  bool isInstalled(KeyMonitorHandle handle) const;

  std::vector<Entry> entries_;
  std::uint64_t lastId_ = 0;
};

} // namespace platform
