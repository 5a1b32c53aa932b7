/*
 * Tests the in-memory lookup, and the `/proc` lookup against the test's own process.
 */
#include "platform/running_apps/proc_running_apps_platform.h"
#include "platform/running_apps/simulated_running_apps_platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(SimulatedRunningAppsPlatform, LooksUpByProcessId) {
  platform::SimulatedRunningAppsPlatform apps;
  apps.add(7, "com.example.Editor");
  apps.add(8, std::nullopt);
  ASSERT_TRUE(apps.byProcessId(7));
  EXPECT_EQ(apps.byProcessId(7)->bundleIdentifier, "com.example.Editor");
  ASSERT_TRUE(apps.byProcessId(8));
  // An app added without a bundle identifier is still found, with nullopt as its identifier.
  EXPECT_EQ(apps.byProcessId(8)->bundleIdentifier, std::nullopt);
  EXPECT_EQ(apps.byProcessId(9), std::nullopt);
}

TEST(ProcRunningApplications, FindsThisProcessWithoutBundleIdentifier) {
  auto apps = platform::makeProcRunningAppsPlatform();
  auto self = apps->byProcessId(getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->bundleIdentifier, std::nullopt);
  // This process's `exe` link points at the test binary, whose file name contains
  // `platform_running_apps_test`.
  EXPECT_NE(self->executablePath.find("platform_running_apps_test"), std::string::npos);
  // Zero and negative ids are refused.
  EXPECT_EQ(apps->byProcessId(0), std::nullopt);
  EXPECT_EQ(apps->byProcessId(-5), std::nullopt);
}

} // namespace
