// The clock is one per process: a second copy of zorpa_utils in a loaded module (as libApp.so
// beside the host) sees the clock installed here, and moves with it.
#include "runtime/manual_clock.h"

#include "engine/process_clock.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <chrono>

namespace runtime {
namespace {

using namespace std::chrono_literals;

TEST(ProcessClockTest, AModuleWithItsOwnCopySeesTheSameClock) {
  QLibrary module(qEnvironmentVariable("ZORPA_CLOCK_READER_MODULE"));
  ASSERT_TRUE(module.load()) << module.errorString().toStdString();
  using Reader = long long (*)();
  auto read = reinterpret_cast<Reader>(module.resolve("zorpa_clock_reader_steady_ms"));
  ASSERT_NE(read, nullptr);

  {
    ScopedManualClock clock;
    clock->advance(1234ms);
    EXPECT_EQ(read(), 1234);
    clock->advance(66ms);
    EXPECT_EQ(read(), 1300);
    EXPECT_EQ(engine::processClockSlot().get(), &clock.clock());
  }
  // Back on the system clock on both sides.
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  const long long seen = read();
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  EXPECT_GE(seen, before);
  EXPECT_LE(seen, after);
}

} // namespace
} // namespace runtime
