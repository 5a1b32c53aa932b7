/*
 * Tests both package-info platforms by running their tasks to completion: the build one must match
 * the compile-time settings and ofThisBuild, and the simulated one must follow setInfo and count
 * its calls.
 */
#include "platform/package_info/build_package_info.h"
#include "platform/package_info/simulated_package_info.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

using platform::BuildPackageInfo;
using platform::PackageInfo;
using testing_support::runTask;

TEST(BuildPackageInfo, AnswersWithTheVersionAndBuildNumberOfTheBuild) {
  BuildPackageInfo info;
  const PackageInfo answer = runTask(info.packageInfo());
  EXPECT_EQ(answer.version, QStringLiteral(LORVO_VERSION));
  EXPECT_EQ(answer.buildNumber, QStringLiteral(LORVO_BUILD_NUMBER));
  // Catches a build setting that is defined but empty, which the equality checks above would
  // accept.
  EXPECT_FALSE(answer.version.isEmpty());
  EXPECT_FALSE(answer.buildNumber.isEmpty());
  EXPECT_EQ(answer, BuildPackageInfo::ofThisBuild());
}

TEST(SimulatedPackageInfo, AnswersWithWhatItWasGivenAndCountsTheCalls) {
  platform::SimulatedPackageInfo info({QStringLiteral("2.0.1"), QStringLiteral("17")});
  EXPECT_EQ(runTask(info.packageInfo()), (PackageInfo{"2.0.1", "17"}));
  info.setInfo({QStringLiteral("2.0.2"), QStringLiteral("18")});
  EXPECT_EQ(runTask(info.packageInfo()), (PackageInfo{"2.0.2", "18"}));
  // Two packageInfo calls give 2; setInfo does not count.
  EXPECT_EQ(info.calls(), 2);
}
