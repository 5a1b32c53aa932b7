#include "platform/key_monitors/simulated_key_monitor_service.h"

#include <algorithm>

namespace platform {

KeyMonitorHandle SimulatedKeyMonitorService::nextHandle() {
  return KeyMonitorHandle{++lastId_};
}

KeyMonitorHandle SimulatedKeyMonitorService::addLocalMonitor(KeyEventMask mask,
                                                       LocalKeyEventHandler handler) {
  Entry entry{{nextHandle(), Stream::Local, mask},
              std::make_shared<LocalKeyEventHandler>(std::move(handler)),
              nullptr};
  entries_.push_back(entry);
  return entry.info.handle;
}

KeyMonitorHandle SimulatedKeyMonitorService::addGlobalMonitor(KeyEventMask mask,
                                                        GlobalKeyEventHandler handler) {
  Entry entry{{nextHandle(), Stream::Global, mask},
              nullptr,
              std::make_shared<GlobalKeyEventHandler>(std::move(handler))};
  entries_.push_back(entry);
  return entry.info.handle;
}

bool SimulatedKeyMonitorService::isInstalled(KeyMonitorHandle handle) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry &entry) { return entry.info.handle == handle; });
}

void SimulatedKeyMonitorService::removeMonitor(KeyMonitorHandle handle) {
  std::erase_if(entries_, [&](const Entry &entry) { return entry.info.handle == handle; });
}

KeyEvent SimulatedKeyMonitorService::injectLocal(const KeyEvent &event) {
  KeyEvent delivered = event;
  // A snapshot, so that handlers may add or remove monitors while the event passes through; a
  // monitor removed meanwhile sees nothing more.
  const std::vector<Entry> snapshot = entries_;
  for (const Entry &entry : snapshot) {
    if (entry.info.stream == Stream::Local && (entry.info.mask & keyEventMaskOf(event.type)) &&
        isInstalled(entry.info.handle)) {
      delivered = (*entry.local)(delivered);
    }
  }
  return delivered;
}

void SimulatedKeyMonitorService::injectGlobal(const KeyEvent &event) {
  const std::vector<Entry> snapshot = entries_;
  for (const Entry &entry : snapshot) {
    if (entry.info.stream == Stream::Global && (entry.info.mask & keyEventMaskOf(event.type)) &&
        isInstalled(entry.info.handle)) {
      (*entry.global)(event);
    }
  }
}

std::vector<SimulatedKeyMonitorService::InstalledMonitor>
SimulatedKeyMonitorService::installedMonitors() const {
  std::vector<InstalledMonitor> result;
  for (const Entry &entry : entries_) {
    result.push_back(entry.info);
  }
  return result;
}

std::size_t SimulatedKeyMonitorService::monitorCount(Stream stream) const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(),
                    [&](const Entry &entry) { return entry.info.stream == stream; }));
}

} // namespace platform
