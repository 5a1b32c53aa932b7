// The X11 trust on the test session's X server: the same answer as the accessibility permission.
#include "platform/accessibility/x11_accessibility_platform.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using platform::DesktopSession;

struct TrustCase {
  const char *name;
  DesktopSession session;
  bool onTestDisplay; // false: a display that no server serves
  bool trusted;
};

class X11Trust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(X11Trust, FollowsTheKeyInjectionCheck) {
  const TrustCase &test = GetParam();
  std::string display = ":4093";
  if (test.onTestDisplay) {
    const char *testDisplay = std::getenv("LORVO_TEST_X11_DISPLAY");
    if (testDisplay == nullptr || *testDisplay == '\0') {
      if (testing_support::underCi()) {
        FAIL() << "no X server: run the tests inside tools/with_test_session.sh";
      }
      GTEST_SKIP() << "no X server in this session";
    }
    display = testDisplay;
  }
  auto accessibility = platform::makeX11AccessibilityPlatform(display, test.session);
  EXPECT_EQ(accessibility->isProcessTrusted(), test.trusted);
  // Asked again, the same.
  EXPECT_EQ(accessibility->isProcessTrusted(), test.trusted);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, X11Trust,
    ::testing::Values(TrustCase{"X11Session", {"x11", ""}, true, true},
                      // Its X server reaches only X11 programs.
                      TrustCase{"WaylandSession", {"wayland", "wayland-0"}, true, false},
                      TrustCase{"NoXServer", {"x11", ""}, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
