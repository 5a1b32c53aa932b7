// The X11 probes against the test session's X server.
#include "platform/permissions/linux_permissions.h"
#include "platform/x11_display/open_x11_display.h"
#include "x11_probes.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Unset or empty both mean no test server.
std::optional<std::string> testDisplay() {
  const char *display = std::getenv("LORVO_TEST_X11_DISPLAY");
  if (display == nullptr || *display == '\0') {
    return std::nullopt;
  }
  return std::string(display);
}

// Declares `display` in the calling test. A missing server fails the test under CI and skips it
// otherwise.
#define REQUIRE_TEST_DISPLAY(display)                                                              \
  const std::optional<std::string> display = testDisplay();                                        \
  if (!display) {                                                                                  \
    if (testing_support::underCi()) {                                                              \
      FAIL() << "no X server: run the tests inside tools/with_test_session.sh";                    \
    }                                                                                              \
    GTEST_SKIP() << "no X server in this session";                                                 \
  }

TEST(X11Probes, TheTestServerOffersXTestAndRawKeyEvents) {
  REQUIRE_TEST_DISPLAY(display);
  // A server that cannot be reached at all fails here, with the reason, rather than in a probe.
  errno = 0;
  // errno is cleared first so strerror reports this attempt, not a value left from earlier.
  Display *connection = platform::openX11Display(*display);
  ASSERT_NE(connection, nullptr) << "cannot connect to " << *display << ": "
                                 << std::strerror(errno);
  // Closed straight away, since each probe opens its own connection to the display.
  XCloseDisplay(connection);
  EXPECT_TRUE(platform::x11_probes::offersXTest(display));
  EXPECT_TRUE(platform::x11_probes::rawKeyEventsSelectable(display));
  // Asking twice works the same: the probe leaves nothing selected or installed behind.
  EXPECT_TRUE(platform::x11_probes::rawKeyEventsSelectable(display));

  // makeLinuxPermissions answers synchronously, with plain bools; the test expects every grant on
  // the test server.
  auto permissions = platform::makeLinuxPermissions(display);
  EXPECT_TRUE(permissions->isAccessibilityTrusted());
  EXPECT_TRUE(permissions->requestAccessibilityAccess());
  EXPECT_TRUE(permissions->isInputMonitoringEnabled());
}

TEST(X11Probes, NoServerGrantsNothing) {
  // The tests expect no server at this display name.
  const std::optional<std::string> nowhere = std::string(":4093");
  EXPECT_FALSE(platform::x11_probes::offersXTest(nowhere));
  EXPECT_FALSE(platform::x11_probes::rawKeyEventsSelectable(nowhere));
  // A display that cannot be opened makes the permissions refuse as well.
  EXPECT_FALSE(platform::makeLinuxPermissions(nowhere)->isInputMonitoringEnabled());
}

} // namespace
