#pragma once

namespace testing_support {

// True when the tests run under CI (CI=true). There, a test that needs a service of the test
// session (the display, the session bus, the keyring, the audio server) fails when the service is
// missing instead of skipping.
bool underCi();

} // namespace testing_support

// In a test's SetUp: without the session's X11 display (`present` false), fails under CI and
// skips elsewhere. Needs gtest.
#define LORVO_REQUIRE_X11_TEST_DISPLAY(present)                                                    \
  do {                                                                                             \
    if (!(present)) {                                                                              \
      if (testing_support::underCi()) {                                                            \
        FAIL() << "LORVO_TEST_X11_DISPLAY is not set; run inside tools/with_test_session.sh";      \
      }                                                                                            \
      GTEST_SKIP() << "no X11 test display (LORVO_TEST_X11_DISPLAY)";                              \
    }                                                                                              \
  } while (false)
