#include "key_event_printer.h"
#include "platform/key_monitors/simulated_key_monitors_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using Stream = SimulatedKeyMonitorsPlatform::Stream;
using testing_support::drainEvents;

KeyEvent keyDown(std::uint16_t code) {
  return {KeyEventType::KeyDown, code, false, 0};
}
KeyEvent flagsChanged(std::uint16_t code) {
  return {KeyEventType::FlagsChanged, code, false, 0};
}

TEST(SimulatedKeyMonitorsPlatform, DeliversEachStreamToItsOwnListensThroughTheEventLoop) {
  SimulatedKeyMonitorsPlatform service;
  std::vector<KeyEvent> localSeen;
  std::vector<KeyEvent> globalSeen;
  std::vector<KeyEvent> secondGlobalSeen;
  runtime::Lifetime listening;
  service.localKeyEvents().listen(listening,
                                  [&](const KeyEvent &event) { localSeen.push_back(event); });
  service.globalKeyEvents().listen(listening,
                                   [&](const KeyEvent &event) { globalSeen.push_back(event); });
  service.globalKeyEvents().listen(
      listening, [&](const KeyEvent &event) { secondGlobalSeen.push_back(event); });

  service.injectLocal(keyDown(1));
  service.injectGlobal(keyDown(2));
  service.injectGlobal(flagsChanged(56));
  EXPECT_TRUE(localSeen.empty()) << "never inside the injection";

  drainEvents();
  EXPECT_EQ(localSeen, std::vector<KeyEvent>{keyDown(1)});
  EXPECT_EQ(globalSeen, (std::vector<KeyEvent>{keyDown(2), flagsChanged(56)}));
  EXPECT_EQ(secondGlobalSeen, globalSeen);
  EXPECT_EQ(service.listenerCount(Stream::Local), 1u);
  EXPECT_EQ(service.listenerCount(Stream::Global), 2u);
}

// Reading starts with a stream's first listen after none, as a real backend installs its reader
// then; an ended listen gets nothing more, not even an event injected before it ended.
TEST(SimulatedKeyMonitorsPlatform, CountsTheStartsOfReadingAndEndedListensSeeNothingMore) {
  SimulatedKeyMonitorsPlatform service;
  EXPECT_EQ(service.readingStarts(Stream::Local), 0u);
  std::vector<KeyEvent> seen;
  runtime::Lifetime first;
  runtime::Lifetime second;
  service.localKeyEvents().listen(first, [&](const KeyEvent &event) { seen.push_back(event); });
  service.localKeyEvents().listen(second, [&](const KeyEvent &) {});
  EXPECT_EQ(service.readingStarts(Stream::Local), 1u);

  service.injectLocal(keyDown(1));
  first.end();
  second.end();
  drainEvents();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(service.listenerCount(Stream::Local), 0u);

  service.localKeyEvents().listen(first, [&](const KeyEvent &event) { seen.push_back(event); });
  service.injectLocal(keyDown(2));
  drainEvents();
  EXPECT_EQ(seen, std::vector<KeyEvent>{keyDown(2)});
  EXPECT_EQ(service.readingStarts(Stream::Local), 2u);
  EXPECT_EQ(service.readingStarts(Stream::Global), 0u);
}

} // namespace
} // namespace platform
