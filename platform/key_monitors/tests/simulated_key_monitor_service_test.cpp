#include "key_event_printer.h"
#include "platform/key_monitors/simulated_key_monitor_service.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using Stream = SimulatedKeyMonitorService::Stream;

KeyEvent keyDown(std::uint16_t code) {
  return {KeyEventType::KeyDown, code, false, 0};
}
KeyEvent flagsChanged(std::uint16_t code) {
  return {KeyEventType::FlagsChanged, code, false, 0};
}

TEST(SimulatedKeyMonitorService, DeliversEachStreamToItsMonitorsByMask) {
  SimulatedKeyMonitorService service;
  std::vector<KeyEvent> localSeen;
  std::vector<KeyEvent> globalSeen;
  std::vector<KeyEvent> keyDownOnlySeen;
  service.addLocalMonitor(kAllKeyEventsMask, [&](const KeyEvent &event) {
    localSeen.push_back(event);
    return event;
  });
  service.addGlobalMonitor(kAllKeyEventsMask,
                           [&](const KeyEvent &event) { globalSeen.push_back(event); });
  service.addGlobalMonitor(keyEventMaskOf(KeyEventType::KeyDown),
                           [&](const KeyEvent &event) { keyDownOnlySeen.push_back(event); });

  EXPECT_EQ(kAllKeyEventsMask, 0x1C00u);
  EXPECT_EQ(service.injectLocal(keyDown(1)), keyDown(1));
  service.injectGlobal(keyDown(2));
  service.injectGlobal(flagsChanged(56));

  EXPECT_EQ(localSeen, std::vector<KeyEvent>{keyDown(1)});
  EXPECT_EQ(globalSeen, (std::vector<KeyEvent>{keyDown(2), flagsChanged(56)}));
  EXPECT_EQ(keyDownOnlySeen, std::vector<KeyEvent>{keyDown(2)});
  EXPECT_EQ(service.monitorCount(Stream::Local), 1u);
  EXPECT_EQ(service.monitorCount(Stream::Global), 2u);
}

TEST(SimulatedKeyMonitorService, LocalMonitorsChainAndRemovedMonitorsSeeNothingMore) {
  SimulatedKeyMonitorService service;
  KeyMonitorHandle second;
  int secondCalls = 0;
  // The first monitor rewrites the event and removes the second one while the event passes.
  service.addLocalMonitor(kAllKeyEventsMask, [&](const KeyEvent &event) {
    service.removeMonitor(second);
    KeyEvent changed = event;
    changed.keyCode = 7;
    return changed;
  });
  second = service.addLocalMonitor(kAllKeyEventsMask, [&](const KeyEvent &event) {
    ++secondCalls;
    return event;
  });

  EXPECT_EQ(service.injectLocal(keyDown(1)), keyDown(7));
  EXPECT_EQ(secondCalls, 0);
  ASSERT_EQ(service.installedMonitors().size(), 1u);
  EXPECT_NE(service.installedMonitors()[0].handle, second);

  service.removeMonitor(service.installedMonitors()[0].handle);
  service.removeMonitor(second); // already gone: nothing happens
  EXPECT_EQ(service.injectLocal(keyDown(1)), keyDown(1));
  EXPECT_TRUE(service.installedMonitors().empty());
}

} // namespace
} // namespace platform
