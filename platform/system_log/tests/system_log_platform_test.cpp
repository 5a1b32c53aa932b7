/*
 * Checks that the simulated system log keeps each line exactly as written, format directives
 * included, in order, and that clear empties it.
 */
#include "platform/system_log/simulated_system_log_platform.h"

#include <gtest/gtest.h>

namespace {

TEST(SimulatedSystemLogPlatform, KeepsLinesVerbatimAndInOrder) {
  platform::SimulatedSystemLogPlatform log;
  log.write("first");
  log.write("100% %s %n");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"first", "100% %s %n"}));
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

} // namespace
