/*
 * Checks the backend choice against a table of variable and display combinations, the name round
 * trip, and reading LORVO_PLATFORM from the real environment.
 */
#include "platform/backend_choice/backend_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::BackendKind;

// One row of the table: the test name, the variable's value or nullopt for unset, whether a
// display exists, and the backend expected.
struct ChoiceCase {
  const char *name;
  std::optional<std::string_view> variable;
  bool hasDisplay;
  BackendKind expected;
};

class BackendChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(BackendChoiceTest, ChoosesByVariableThenDisplay) {
  const ChoiceCase &c = GetParam();
  EXPECT_EQ(platform::chooseBackend(c.variable, c.hasDisplay), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackendChoiceTest,
    ::testing::Values(ChoiceCase{"simWithDisplay", "sim", true, BackendKind::Simulated},
                      ChoiceCase{"linuxWithoutDisplay", "linux", false, BackendKind::Linux},
                      ChoiceCase{"unsetWithDisplay", std::nullopt, true, BackendKind::Linux},
                      ChoiceCase{"unsetWithoutDisplay", std::nullopt, false,
                                 BackendKind::Simulated},
                      ChoiceCase{"unknownWithDisplay", "mac", true, BackendKind::Linux},
                      ChoiceCase{"caseMatters", "SIM", true, BackendKind::Linux},
                      ChoiceCase{"emptyValue", "", true, BackendKind::Linux}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BackendChoice, NamesRoundTrip) {
  for (BackendKind kind : {BackendKind::Simulated, BackendKind::Linux}) {
    EXPECT_EQ(platform::parseBackendName(platform::backendName(kind)), kind);
  }
  EXPECT_EQ(platform::parseBackendName("Linux"), std::nullopt);
}

TEST(BackendChoice, ReadsTheEnvironment) {
  const char *saved = std::getenv("LORVO_PLATFORM");
  // The value is copied because setenv may change the storage the getenv pointer refers to.
  const std::string restore = saved ? saved : "";
  setenv("LORVO_PLATFORM", "linux", 1);
  EXPECT_EQ(platform::chosenBackend(), BackendKind::Linux);
  setenv("LORVO_PLATFORM", "sim", 1);
  EXPECT_EQ(platform::chosenBackend(), BackendKind::Simulated);
  // The environment is put back as it was, unset if it was unset, so later tests see the same
  // variable.
  if (saved) {
    setenv("LORVO_PLATFORM", restore.c_str(), 1);
  } else {
    unsetenv("LORVO_PLATFORM");
  }
}

} // namespace
