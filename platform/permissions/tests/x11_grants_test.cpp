// The X11 grants against the test session's X server, and as a Wayland session answers them.
#include "platform/desktop_session/x11_capabilities.h"
#include "platform/permissions/linux_permissions.h"
#include "platform/x11_display/open_x11_display.h"
#include "scoped_environment.h"
#include "testing/event_loop.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using testing_support::runTask;

using platform::CapabilityCheck;
using platform::DesktopSession;
using platform::Grant;
namespace reasons = platform::capability_reasons;

// The test display is an Xvfb of its own, whatever session the tests were started from.
const DesktopSession kX11Session{"x11", ""};

// Unset or empty both mean no test server.
std::optional<std::string> testDisplay() {
  const char *display = std::getenv("LORVO_TEST_X11_DISPLAY");
  if (display == nullptr || *display == '\0') {
    return std::nullopt;
  }
  return std::string(display);
}

// Declares `display` in the calling test. FAIL and GTEST_SKIP return from that test, so a missing
// server fails under CI and is skipped elsewhere.
#define REQUIRE_TEST_DISPLAY(display)                                                              \
  const std::optional<std::string> display = testDisplay();                                        \
  if (!display) {                                                                                  \
    if (testing_support::underCi()) {                                                              \
      FAIL() << "no X server: run the tests inside tools/with_test_session.sh";                    \
    }                                                                                              \
    GTEST_SKIP() << "no X server in this session";                                                 \
  }

TEST(X11Grants, TheTestServerOffersKeyInjectionAndKeyReading) {
  REQUIRE_TEST_DISPLAY(display);
  // A server that cannot be reached at all fails here, with the reason, rather than in a check.
  errno = 0;
  // errno is cleared first so strerror reports this attempt, not a value left from earlier.
  Display *connection = platform::openX11Display(*display);
  ASSERT_NE(connection, nullptr) << "cannot connect to " << *display << ": "
                                 << std::strerror(errno);
  // The check comes in two forms: one takes an open connection, the other a display name and opens
  // its own connection.
  EXPECT_EQ(platform::checkKeyInjection(connection, kX11Session), (CapabilityCheck{true, ""}));
  EXPECT_TRUE(platform::announceXInputForRawKeys(connection).has_value());
  // Closed before the display-name checks, which open connections of their own.
  XCloseDisplay(connection);

  EXPECT_EQ(platform::checkKeyInjection(display, kX11Session), (CapabilityCheck{true, ""}));
  EXPECT_EQ(platform::checkGlobalKeyReading(display, kX11Session), (CapabilityCheck{true, ""}));
  // Asking twice works the same: the check leaves nothing selected or installed behind.
  EXPECT_EQ(platform::checkGlobalKeyReading(display, kX11Session), (CapabilityCheck{true, ""}));

  auto permissions = platform::makeLinuxPermissionsPlatform(display, kX11Session);
  // A refusal names its reason, asked again right after (a busy server was once seen refusing).
  const auto reasonNow = [&](Grant grant) { return runTask(permissions->notGrantedReason(grant)); };
  EXPECT_TRUE(runTask(permissions->isAccessibilityTrusted())) << reasonNow(Grant::Accessibility);
  EXPECT_TRUE(runTask(permissions->requestAccessibilityAccess()))
      << reasonNow(Grant::Accessibility);
  EXPECT_TRUE(runTask(permissions->isInputMonitoringEnabled()))
      << reasonNow(Grant::InputMonitoring);
  // An empty reason means the grant is held.
  EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::Accessibility)), "");
  EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::InputMonitoring)), "");
}

TEST(X11Grants, NoServerGrantsNothingAndSaysSo) {
  const std::optional<std::string> nowhere = std::string(":4093");
  const CapabilityCheck noServer{false, reasons::kNoXServer};
  // A null connection gets the same answer as a display where nothing is listening.
  EXPECT_EQ(platform::checkKeyInjection(nullptr, kX11Session), noServer);
  EXPECT_EQ(platform::checkKeyInjection(nowhere, kX11Session), noServer);
  EXPECT_EQ(platform::checkGlobalKeyReading(nowhere, kX11Session), noServer);
  auto permissions = platform::makeLinuxPermissionsPlatform(nowhere, kX11Session);
  // Through the platform the missing server shows up as a refusal, and the reason is kNoXServer
  // for both grants.
  EXPECT_FALSE(runTask(permissions->isAccessibilityTrusted()));
  EXPECT_FALSE(runTask(permissions->isInputMonitoringEnabled()));
  EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::Accessibility)), reasons::kNoXServer);
  EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::InputMonitoring)), reasons::kNoXServer);
}

struct SessionCase {
  const char *name;
  DesktopSession session;
  // Whether isWayland is expected to say yes for this session.
  bool wayland;
};

class Sessions : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Sessions, AWaylandSessionGrantsNoX11KeysWhateverItsXServerOffers) {
  const SessionCase &test = GetParam();
  EXPECT_EQ(test.session.isWayland(), test.wayland);
  // Non-Wayland cases only check the classification and return before a display is required, so
  // they also run without an X server.
  if (!test.wayland) {
    return;
  }
  // The test server offers XTest and XInput 2.2; under Wayland they reach only X11 programs.
  REQUIRE_TEST_DISPLAY(display);
  // The refusal is expected even though the test server offers both extensions, so the session
  // kind is decided before the server is asked.
  const CapabilityCheck refused{false, reasons::kWaylandSession};
  Display *connection = platform::openX11Display(*display);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(platform::checkKeyInjection(connection, test.session), refused);
  XCloseDisplay(connection);
  EXPECT_EQ(platform::checkKeyInjection(display, test.session), refused);
  EXPECT_EQ(platform::checkGlobalKeyReading(display, test.session), refused);

  // Every platform answer is false, and both reasons name the Wayland session.
  auto permissions = platform::makeLinuxPermissionsPlatform(display, test.session);
  EXPECT_FALSE(runTask(permissions->isAccessibilityTrusted()));
  EXPECT_FALSE(runTask(permissions->requestAccessibilityAccess()));
  EXPECT_FALSE(runTask(permissions->isInputMonitoringEnabled()));
  EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::Accessibility)), reasons::kWaylandSession);
  EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::InputMonitoring)),
            reasons::kWaylandSession);
}

// A Wayland display name alone makes the session Wayland, even when the type says x11; an empty,
// "x11" or "tty" type without one does not.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Sessions,
    ::testing::Values(SessionCase{"WaylandType", {"wayland", ""}, true},
                      SessionCase{"WaylandDisplayOnly", {"", "wayland-0"}, true},
                      SessionCase{"X11TypeWithWaylandDisplay", {"x11", "wayland-1"}, true},
                      SessionCase{"X11", {"x11", ""}, false}, SessionCase{"Unset", {"", ""}, false},
                      SessionCase{"Tty", {"tty", ""}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ScopedEnvironment puts each variable back when its block ends, so each block sees only the
// values it set.
TEST(X11Grants, ThePermissionsReadTheSessionFromTheEnvironment) {
  REQUIRE_TEST_DISPLAY(display);
  {
    platform::testing_env::ScopedEnvironment type("XDG_SESSION_TYPE", "wayland");
    // WAYLAND_DISPLAY is unset so that the session type alone makes this a Wayland session.
    platform::testing_env::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_TRUE(DesktopSession::ofThisProcess().isWayland());
    // Without a session argument the platform reads it from the environment, which here is
    // Wayland, so it refuses.
    auto permissions = platform::makeLinuxPermissionsPlatform(display);
    EXPECT_FALSE(runTask(permissions->isAccessibilityTrusted()));
    EXPECT_EQ(runTask(permissions->notGrantedReason(Grant::InputMonitoring)),
              reasons::kWaylandSession);
  }
  {
    platform::testing_env::ScopedEnvironment type("XDG_SESSION_TYPE", "x11");
    platform::testing_env::ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
    // The second block only checks the classification: a Wayland display overrides type x11.
    EXPECT_TRUE(DesktopSession::ofThisProcess().isWayland());
  }
  // These last two stay set until the test ends and cover the final check, an X11 session that
  // grants.
  platform::testing_env::ScopedEnvironment type("XDG_SESSION_TYPE", "x11");
  platform::testing_env::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(DesktopSession::ofThisProcess().isWayland());
  EXPECT_TRUE(runTask(platform::makeLinuxPermissionsPlatform(display)->isAccessibilityTrusted()));
}

struct VersionCase {
  int major;
  int minor;
  bool readsRawKeys;
};

class XInputVersions : public ::testing::TestWithParam<VersionCase> {};

// The global key reader needs 2.2: the check must not grant on an older server.
TEST_P(XInputVersions, OnlyTwoPointTwoOrNewerReadsRawKeys) {
  // Example: 2.1 is refused even though its major is 2; 3.0 is granted, so a major above 2 passes
  // whatever its minor.
  EXPECT_EQ(platform::xinputVersionReadsRawKeys(GetParam().major, GetParam().minor),
            GetParam().readsRawKeys)
      << GetParam().major << "." << GetParam().minor;
}

INSTANTIATE_TEST_SUITE_P(Versions, XInputVersions,
                         ::testing::Values(VersionCase{1, 5, false}, VersionCase{2, 0, false},
                                           VersionCase{2, 1, false}, VersionCase{2, 2, true},
                                           VersionCase{2, 4, true}, VersionCase{3, 0, true}));

} // namespace
