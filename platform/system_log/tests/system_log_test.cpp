/*
 * The same check for SimulatedSystemLog: lines kept verbatim and in order, '%' sequences
 * untouched, and none left after clear.
 */
#include "platform/system_log/simulated_system_log.h"

#include <gtest/gtest.h>

namespace {

TEST(SimulatedSystemLog, KeepsLinesVerbatimAndInOrder) {
  platform::SimulatedSystemLog log;
  log.write("first");
  log.write("100% %s %n");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"first", "100% %s %n"}));
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

} // namespace
